// The seam's access point: concerns replaced one at a time, and results that
// carry their error.
#include <gtest/gtest.h>

#include <type_traits>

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

}  // namespace
}  // namespace zvxpp
