// The seam's access point: concerns replaced one at a time, and results that
// carry their error.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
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

// The buffer read without zero-filling holds exactly what the plain read
// holds, whatever the size (the backend reads one byte past the size it
// was told, to see the end).
TEST(OsSeamTest, BothWholeFileReadsAnswerTheSameBytes) {
  testing::TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{300001}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> content(size);
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + size);
    testing::WriteFileBytes(dir.path() / "f.bin", content);
    auto plain = os::Files().ReadWholeFile(dir.File("f.bin"));
    auto bytes = os::Files().ReadWholeFileBytes(dir.File("f.bin"));
    ASSERT_TRUE(plain.ok() && bytes.ok());
    EXPECT_EQ(*plain, content);
    EXPECT_TRUE(std::ranges::equal(*bytes, content));
  }
  EXPECT_EQ(os::Files().ReadWholeFileBytes(dir.File("missing.bin")).error(), os::kErrorFileNotFound);
}

// A test double that fakes ReadWholeFile fakes the read into FileBytes too.
TEST(OsSeamTest, ADoubleOfThePlainReadServesTheUnfilledReadToo) {
  struct Served : testing::FakeFiles {
    os::Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
      if (path == u"C:\\served") return std::vector<uint8_t>{1, 2, 3};
      return os::Status(os::kErrorAccessDenied);
    }
  } files;
  os::ScopedOverride in_force(os::Services{.files = &files});
  auto served = os::Files().ReadWholeFileBytes(u"C:\\served");
  ASSERT_TRUE(served.ok());
  EXPECT_TRUE(std::ranges::equal(*served, std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(os::Files().ReadWholeFileBytes(u"C:\\other").error(), os::kErrorAccessDenied);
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

}  // namespace
}  // namespace zvxpp
