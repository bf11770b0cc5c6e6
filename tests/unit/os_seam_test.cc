// The seam's access point: concerns replaced one at a time, and results that
// carry their error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/os/os.h"
#include "support/fake_os.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

// `true` must never pass for error 1.
static_assert(!std::is_constructible_v<os::Status, bool>);
static_assert(std::is_constructible_v<os::Status, uint32_t>);

TEST(OsSeamTest, AnOverrideReplacesOnlyItsConcernAndOverridesNest) {
  const os::Services backend = os::Default();
  testing::FakeProcess outer;
  outer.process_id = 1;
  testing::FakeProcess inner;
  inner.process_id = 2;
  {
    os::ScopedOverride outer_override(os::Services{.process = &outer});
    EXPECT_EQ(os::Process().CurrentProcessId(), 1u);
    EXPECT_EQ(&os::Files(), backend.files);
    EXPECT_EQ(&os::Registry(), backend.registry);
    EXPECT_EQ(&os::System(), backend.system);
    {
      testing::FakeSystem system;
      os::ScopedOverride inner_override(os::Services{.system = &system, .process = &inner});
      EXPECT_EQ(os::Process().CurrentProcessId(), 2u);
      EXPECT_EQ(&os::System(), &system);
      EXPECT_EQ(os::Current().process, &inner);
    }
    EXPECT_EQ(os::Process().CurrentProcessId(), 1u);
    EXPECT_EQ(&os::System(), backend.system);
  }
  EXPECT_EQ(&os::Process(), backend.process);
}

TEST(OsSeamTest, FailedFileCallsCarryTheirError) {
  testing::TempDir dir;
  auto& files = os::Files();
  auto missing = files.ReadWholeFile(dir.File("missing.ini"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), os::kErrorFileNotFound);
  EXPECT_EQ(files.WriteWholeFile(dir.File("x.ini"), {}, os::WriteMode::kCreateNew), os::Status());
  EXPECT_EQ(files.WriteWholeFile(dir.File("x.ini"), {}, os::WriteMode::kCreateNew).error(), os::kErrorFileExists);
  auto read = files.ReadWholeFile(dir.File("x.ini"));
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->empty());
  EXPECT_EQ(files.MakeDirectory(dir.File("x.ini/sub")).error(), os::kErrorPathNotFound);  // below a file
}

// The buffer read without zero-filling and the mapped file hold exactly
// what the plain read holds, whatever the size (the backend reads one byte
// past the size it was told, to see the end; an empty file is not mapped).
TEST(OsSeamTest, AllWholeFileReadsAnswerTheSameBytes) {
  testing::TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{300001}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> content(size);
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + size);
    testing::WriteFileBytes(dir.path() / "f.bin", content);
    auto plain = os::Files().ReadWholeFile(dir.File("f.bin"));
    auto bytes = os::Files().ReadWholeFileBytes(dir.File("f.bin"));
    {
      const auto mapped = os::Files().MapWholeFile(dir.File("f.bin"));
      ASSERT_TRUE(plain.ok() && bytes.ok() && mapped.ok());
      EXPECT_EQ(*plain, content);
      EXPECT_TRUE(std::ranges::equal(*bytes, content));
      EXPECT_TRUE(std::ranges::equal(*mapped, content));
      EXPECT_EQ(mapped->IsView(), size > 0);
    }
    // The view is gone: the file can be replaced.
    testing::WriteFileBytes(dir.path() / "f.bin", {});
  }
  EXPECT_EQ(os::Files().ReadWholeFileBytes(dir.File("missing.bin")).error(), os::kErrorFileNotFound);
  EXPECT_EQ(os::Files().MapWholeFile(dir.File("missing.bin")).error(), os::kErrorFileNotFound);
  EXPECT_EQ(os::Files().MapWholeFile(dir.path().u16string()).error(), os::kErrorAccessDenied);  // a folder
}

// A mapped file shortened by someone else: the read past its new end ends
// the process with the message and code set, not with a signal. Where a
// mapped file cannot be shortened, there is nothing to guard.
TEST(OsSeamDeathTest, AReadOfAShortenedMappedFileEndsTheProcessCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir dir;
  const std::vector<uint8_t> content(3 * 65536, 0x5A);
  testing::WriteFileBytes(dir.path() / "f.bin", content);
  const auto path = dir.File("f.bin");
  {
    auto mapped = os::Files().MapWholeFile(path);
    ASSERT_TRUE(mapped.ok());
    std::error_code refused;
    std::filesystem::resize_file(dir.path() / "f.bin", 0, refused);
    if (refused) return;
  }
  testing::WriteFileBytes(dir.path() / "f.bin", content);
  EXPECT_EXIT(
      {
        os::ExitOnMappedReadFault("the file was shortened\n", 2);
        auto mapped = os::Files().MapWholeFile(path);
        std::filesystem::resize_file(dir.path() / "f.bin", 0);
        volatile uint8_t last = mapped->data()[mapped->size() - 1];
        (void)last;
      },
      ::testing::ExitedWithCode(2), "the file was shortened");
}

// A test double that fakes ReadWholeFile fakes the read into FileBytes and
// the mapping too.
TEST(OsSeamTest, ADoubleOfThePlainReadServesTheUnfilledReadToo) {
  struct Served : testing::FakeFiles {
    os::Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
      if (path == u"C:\\served") return std::vector<uint8_t>{1, 2, 3};
      return os::Status(os::kErrorAccessDenied);
    }
  } files;
  os::ScopedOverride in_force(os::Services{.files = &files});
  for (auto read : {&os::FileService::ReadWholeFileBytes, &os::FileService::MapWholeFile}) {
    auto served = (os::Files().*read)(u"C:\\served");
    ASSERT_TRUE(served.ok());
    EXPECT_TRUE(std::ranges::equal(*served, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ((os::Files().*read)(u"C:\\other").error(), os::kErrorAccessDenied);
  }
}

// Growing keeps the bytes there were; shrinking keeps the first ones.
TEST(OsSeamTest, FileBytesKeepTheirPrefixWhenResized) {
  const std::vector<uint8_t> start = {1, 2, 3, 4, 5};
  os::FileBytes bytes{std::span<const uint8_t>(start)};
  bytes.resize(3);
  EXPECT_TRUE(std::ranges::equal(bytes, std::vector<uint8_t>{1, 2, 3}));
  bytes.resize(64);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_TRUE(std::equal(start.begin(), start.begin() + 3, bytes.begin()));
  bytes.resize(0);
  EXPECT_TRUE(bytes.empty());
}

// A view is read in place; whatever may change it copies its bytes first
// and lets the keeper go. A moved-from buffer is empty.
TEST(OsSeamTest, AFileBytesViewCopiesBeforeAnyChange) {
  struct Keeper : os::FileBytes::Keeper {
    explicit Keeper(bool& gone) : gone_(gone) {}
    ~Keeper() override { gone_ = true; }
    bool& gone_;
  };
  const std::vector<uint8_t> held = {1, 2, 3, 4, 5};
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(change);
    bool gone = false;
    os::FileBytes view(std::span<const uint8_t>(held), std::make_unique<Keeper>(gone));
    ASSERT_TRUE(view.IsView());
    EXPECT_EQ(std::as_const(view).data(), held.data());
    if (change == 0) view.resize(3);
    if (change == 1) view.resize(8);
    if (change == 2) view.data()[0] = 9;
    EXPECT_TRUE(gone);
    EXPECT_FALSE(view.IsView());
    EXPECT_NE(std::as_const(view).data(), held.data());
    EXPECT_EQ(held[0], 1);
    EXPECT_TRUE(std::equal(held.begin() + 1, held.begin() + 3, view.begin() + 1));
    os::FileBytes moved = std::move(view);
    EXPECT_TRUE(view.empty());  // NOLINT(bugprone-use-after-move): defined as empty
    EXPECT_EQ(view.begin(), view.end());
  }
}

}  // namespace
}  // namespace zvxpp
