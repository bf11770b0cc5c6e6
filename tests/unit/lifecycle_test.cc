/*
 * Tests loading and unloading of the PM and HD engine families through their exported entry
 * points. SetUp writes a config file built from an empty spec into a temporary folder and keeps
 * its path. Each test passes that path and a name/value list to PM_LoadConfig or HD_LoadConfig,
 * then reads the family's engine fields. TearDown unloads both families so the next test starts
 * with neither engine created.
 */
#include <gtest/gtest.h>

#include "interface/families.h"
#include "interface/name_value_list.h"
#include "platform/os/process_hooks.h"
#include "support/config_builder.h"
#include "support/log_capture.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {
namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(dir_.path() / "popconfig.upt", testing::BuildConfigFile({}));
    path_ = dir_.File("popconfig.upt");
  }
  // The families persist between calls, as the later-load test shows, so a test that skipped this
  // unload would hand its engine to the next test.
  void TearDown() override {
    PM_UnLoad();
    HD_UnLoad();
  }

  testing::TempDir dir_;
  std::u16string path_;
  NameValueList list_;
};

TEST_F(LifecycleTest, PmTextDefaultsAndHdListTexts) {
  // Both families get the same four lines but read them differently. nPt=258 is 0x102, so PM keeps
  // 258 while HD keeps only the low byte, 2.
  list_.lines = {u"sLan=de", u"sVersion=3.1", u"nLicense=7", u"nPt=258"};
  ASSERT_EQ(PM_LoadConfig(path_.c_str(), &list_), 1);
  ASSERT_EQ(HD_LoadConfig(path_.c_str(), &list_), 1);
  const PmEngine& pm = *PmFamily().engine;
  EXPECT_EQ(pm.custom_language, u"en");  // not an address: PM takes its default
  EXPECT_EQ(pm.language, 0);
  EXPECT_EQ(pm.insur, u"other");
  EXPECT_EQ(pm.version_text, u"1.0.0.0");
  EXPECT_EQ(pm.licence, 7);
  EXPECT_EQ(pm.current_product, 258);
  const HdEngine& hd = *HdFamily().engine;
  EXPECT_EQ(hd.custom_language, u"de");  // HD takes the line's own text
  EXPECT_EQ(hd.language, 1);
  EXPECT_EQ(hd.insur, u"");
  EXPECT_EQ(hd.version_rest, u"3.1");
  EXPECT_EQ(hd.current_product, 2);  // the low 8 bits of product_type
}

TEST_F(LifecycleTest, LaterLoadsRefreshTheDescriptionOnly) {
  list_.lines = {u"nLicense=2"};
  ASSERT_EQ(PM_LoadConfig(path_.c_str(), &list_), 1);
  const Config* parsed = PmFamily().engine->config_.get();
  list_.lines = {u"nLicense=5"};
  // The second load names another file, yet the parsed config pointer must stay the same. Only the
  // list's values, such as licence 5, are applied again.
  ASSERT_EQ(PM_LoadConfig(u"elsewhere.upt", &list_), 1);
  EXPECT_EQ(PmFamily().engine->licence, 5);
  EXPECT_EQ(PmFamily().engine->config_.get(), parsed);
}

TEST_F(LifecycleTest, MissingFileIsLoggedAndStaysFailed) {
  testing::LogCapture log;
  std::u16string missing = dir_.File("none.upt");
  EXPECT_EQ(PM_LoadConfig(missing.c_str(), nullptr), 0);
  EXPECT_TRUE(PmFamily().created);
  ASSERT_NE(PmFamily().engine, nullptr);
  EXPECT_EQ(PmFamily().engine->config_, nullptr);
  // The first load failed, so a valid path still returns 0 and logs nothing more. The family stays
  // created with a null config rather than retrying.
  EXPECT_EQ(PM_LoadConfig(path_.c_str(), nullptr), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], u"[(PM)ZVXPP.dll] --- " + missing + u" is not exists");
}

TEST_F(LifecycleTest, DetachUnloadsTheHdFamily) {
  testing::LogCapture log;
  ASSERT_EQ(HD_LoadConfig(path_.c_str(), nullptr), 1);
  OnProcessDetach();
  EXPECT_FALSE(HdFamily().created);
  EXPECT_EQ(HdFamily().engine, nullptr);
  EXPECT_EQ(log.Lines(), (std::vector<std::u16string>{u"[ZVXPP.dll]Leave ZVXPP.dll"}));
}

}  // namespace
}  // namespace zvxpp
