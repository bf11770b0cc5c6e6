// Drives the built library only through its C ABI, loaded like a host does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host_fixture.h"
#include "host_loader.h"
#include "support/host_support.h"

namespace {

namespace fs = std::filesystem;
using zvxpp_host::AddressOf;

// Configurations beside the test program, where the library looks for one
// when given no path.
class HostTest : public zvxpp_host_test::HostFixture {
 protected:
  // The log is removed before the base SetUp loads the library, so the file holds only lines from
  // this test's load onward.
  void SetUp() override {
    fs::remove(LogPath());
    HostFixture::SetUp();
  }
  void TearDown() override {
    HostFixture::TearDown();
    // Runs after the base TearDown has unloaded both families, and removes the default
    // configuration a test may have written beside the program.
    fs::remove(dir_ / "popconfig.upt");
  }

  std::u16string WriteMinimal(const std::string& name) {
    fs::path path = dir_ / name;
    zvxpp_host_test::WriteMinimalConfig(path);
    return path.generic_u16string();
  }

  fs::path dir_ = fs::path(zvxpp_host::ExecutableFolder());
};

TEST_F(HostTest, NameValueListThroughTheAbi) {
  ZvxList* list = api_->NVL_Create();
  api_->NVL_Add(list, u"Name=first");
  // The name matches the earlier line regardless of case, so the count stays 2 and the stored line
  // takes the new spelling, name=second.
  api_->NVL_SetValue(list, u"name", u"second");
  api_->NVL_SetValue(list, u"other", u"x");
  EXPECT_EQ(api_->NVL_Count(list), 2);
  EXPECT_EQ(std::u16string(api_->NVL_Get(list, 0)), u"name=second");
  // Any index outside 0 to Count-1 gives null instead of a line.
  EXPECT_EQ(api_->NVL_Get(list, 2), nullptr);
  EXPECT_EQ(api_->NVL_Get(list, -1), nullptr);
  EXPECT_EQ(std::u16string(api_->NVL_Value(list, u"OTHER")), u"x");
  // A missing name answers an empty text, not null.
  EXPECT_EQ(std::u16string(api_->NVL_Value(list, u"none")), u"");
  EXPECT_EQ(api_->NVL_Count(nullptr), 0);
  // PM_FreeList takes the variable's address and clears it, so the second call below receives a
  // variable that already holds null.
  api_->PM_FreeList(&list);
  EXPECT_EQ(list, nullptr);
  api_->PM_FreeList(&list);  // a variable holding none
  api_->HD_FreeList(nullptr);
}

TEST_F(HostTest, MissingFileFailsUntilUnloaded) {
  std::u16string missing = (dir_ / "missing.upt").generic_u16string();
  std::u16string valid = WriteMinimal("valid.upt");
  // The first failure puts the PM family in a failed state, and no later load leaves it until
  // PM_UnLoad.
  EXPECT_EQ(api_->PM_LoadConfig(missing.c_str(), description_), 0);
  EXPECT_EQ(api_->PM_LoadConfig(valid.c_str(), description_), 0);  // Failed stays Failed
  api_->PM_UnLoad();
  EXPECT_EQ(api_->PM_LoadConfig(valid.c_str(), description_), 1);
  EXPECT_EQ(api_->PM_LoadConfig(missing.c_str(), description_), 1);  // the path is ignored now
  fs::remove(dir_ / "valid.upt");
}

TEST_F(HostTest, BothFamiliesAreIndependent) {
  std::u16string valid = WriteMinimal("valid.upt");
  std::u16string missing = (dir_ / "missing.upt").generic_u16string();
  // HD loads with no description at all, and the PM failure on the next line leaves HD's state
  // untouched.
  EXPECT_EQ(api_->HD_LoadConfig(valid.c_str(), nullptr), 1);
  EXPECT_EQ(api_->PM_LoadConfig(missing.c_str(), nullptr), 0);
  // A null path answers 1 here because HD is already loaded; after HD_UnLoad the same family can
  // fail again.
  EXPECT_EQ(api_->HD_LoadConfig(nullptr, description_), 1);
  api_->HD_UnLoad();
  EXPECT_EQ(api_->HD_LoadConfig(missing.c_str(), description_), 0);
  fs::remove(dir_ / "valid.upt");
}

TEST_F(HostTest, EmptyPathLoadsTheFileBesideTheHost) {
  // A null path and an empty path both mean popconfig.upt beside the program; none exists yet, so
  // this first call fails.
  EXPECT_EQ(api_->PM_LoadConfig(nullptr, description_), 0);
  api_->PM_UnLoad();
  WriteMinimal("popconfig.upt");
  // HostTest's TearDown deletes the file written here.
  EXPECT_EQ(api_->PM_LoadConfig(u"", description_), 1);
  EXPECT_EQ(api_->HD_LoadConfig(nullptr, description_), 1);
}

TEST_F(HostTest, FileThatFailsTheCheckStillLoads) {
  fs::path path = dir_ / "broken.upt";
  std::ofstream(path, std::ios::binary) << "not a configuration";
  EXPECT_EQ(api_->PM_LoadConfig(path.generic_u16string().c_str(), description_), 1);
  fs::remove(path);
}

TEST_F(HostTest, HostDescriptionWithAddresses) {
  std::u16string lan = u"de", version = u"2.5", insur = u"tag";
  // Text members go in as the address text of a local string, which must stay alive across the
  // load calls that read through it.
  api_->NVL_SetValue(description_, u"sLan", AddressOf(lan).c_str());
  api_->NVL_SetValue(description_, u"sVersion", AddressOf(version).c_str());
  api_->NVL_SetValue(description_, u"sInsur", AddressOf(insur).c_str());
  // A licence value that is not a number makes neither load fail.
  api_->NVL_SetValue(description_, u"nLicense", u"not a number");
  std::u16string valid = WriteMinimal("valid.upt");
  EXPECT_EQ(api_->PM_LoadConfig(valid.c_str(), description_), 1);
  EXPECT_EQ(api_->HD_LoadConfig(valid.c_str(), description_), 1);
  fs::remove(dir_ / "valid.upt");
}

// Log lines: this program runs once without and once with /formdebuglog.
TEST_F(HostTest, LogLinesFollowTheDebugSwitch) {
  std::u16string missing = (dir_ / "missing.upt").generic_u16string();
  api_->PM_LoadConfig(missing.c_str(), description_);
  api_->HD_LoadConfig(missing.c_str(), description_);
  api_->HD_WriteLog(u"from the host");
  api_->NVL_Free(description_);
  api_->PM_UnLoad();
  // Resetting the table and then the library ends the run, which writes the Leave line and
  // releases the log; TearDown then skips its unloads because api_ is null.
  api_.reset();
  library_.reset();  // detach
  if (!zvxpp_host_test::DebugSwitchGiven()) {
    // Without the switch, no log file is written at all, and SetUp removed any earlier one.
    EXPECT_FALSE(fs::exists(LogPath()));
    return;
  }
  auto lines = zvxpp_host_test::ReadLogMessages(LogPath());
  // The path appears in the messages exactly as it was passed, in generic form.
  std::u16string shown = missing;
  std::vector<std::u16string> expected = {
      u"[ZVXPP.dll]Enter ZVXPP.dll",
      u"[(PM)ZVXPP.dll] --- " + shown + u" is not exists",
      u"[ZVXPP.dll] --- " + shown + u" is not exists",
      u"[ZVXPP.dll] --- from the host",
      u"[ZVXPP.dll]Leave ZVXPP.dll",
  };
  // The PM and HD failure lines differ only in their prefix, and Enter and Leave frame the run.
  EXPECT_EQ(lines, expected);
}

}  // namespace
