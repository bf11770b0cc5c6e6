// The PM flow through the C ABI: failure values without an engine or a
// choice, the walk's order and bounds, the tip rule, and records written by
// one engine and read back by the next.
#include <algorithm>
#include <string>
#include <vector>

#include "pm_host_fixture.h"

namespace zvxpp_host_test {
namespace {

using zvxpp_host::ContentType;

// Every export but load, unload and free answers its failure value, and a
// list variable stays as it was.
void ExpectFailureValues(const zvxpp_host::PmApi& pm) {
  ZvxList* const marker = reinterpret_cast<ZvxList*>(uintptr_t{0x10});
  ZvxList* list = marker;
  EXPECT_EQ(pm.PM_IsShow(), 0);
  EXPECT_EQ(pm.PM_IsShowTip(), 0);
  EXPECT_EQ(pm.PM_GetImage(&list, 0, ContentType(1)), 0);
  EXPECT_EQ(pm.PM_GetText(&list, 0, ContentType(1)), 0);
  EXPECT_EQ(pm.PM_GetFont(&list, 0, ContentType(1)), 0);
  EXPECT_EQ(list, marker);
  EXPECT_EQ(pm.PM_GetPromSwitch(1), 0);
  EXPECT_EQ(std::u16string(pm.PM_GetUrl(1)), u"");
  EXPECT_EQ(std::u16string(pm.PM_GetStat(1)), u"");
  EXPECT_EQ(pm.PM_WriteShowW(2), 0);
  EXPECT_EQ(pm.PM_WriteClickedW(2), 0);
  EXPECT_EQ(pm.PM_ReadShowR(2), 0);
  EXPECT_EQ(pm.PM_ReadClickedR(2), 0);
  EXPECT_EQ(pm.PM_WriteDeleteW(2), 0);
  EXPECT_EQ(pm.PM_WriteMiniTipCloseW(2), 0);
}

PmNodeFixture NodeWithStat(uint8_t pos, uint8_t round, uint8_t num, const std::string& stat) {
  PmNodeFixture node = OpenNode(round, num);
  node.pos = pos;
  node.stats = {{kAny, Utf8Bytes(stat)}};
  return node;
}

using PmFlowTest = PmHostTest;

TEST_F(PmFlowTest, FailureValuesWithoutEngineOrChoice) {
  ExpectFailureValues(*pm_);  // before the first load

  ConfigFixture config;
  config.images = SmallImages(1);
  config.pm_nodes = {NodeWithStat(4, 1, 1, "x")};
  SetNumber(u"nLicense", 2);  // outside the default audience: nothing is chosen
  ASSERT_TRUE(Load(config));
  ExpectFailureValues(*pm_);

  pm_->PM_UnLoad();
  ExpectFailureValues(*pm_);

  // Failed: the engine exists without a configuration.
  EXPECT_EQ(pm_->PM_LoadConfig((ConfigPath().generic_u16string() + u".missing").c_str(), description_), 0);
  ExpectFailureValues(*pm_);
}

struct WalkCase {
  const char* name;
  int images;
  std::vector<PmNodeFixture> nodes;
  std::u16string chosen;  // statistics text of the chosen node, empty for none
};

TEST_F(PmFlowTest, WalkOrderAndBounds) {
  const WalkCase cases[] = {
      {"round 1 before round 2", 1,
       {NodeWithStat(4, 2, 1, "r2n1"), NodeWithStat(4, 1, 2, "r1n2")}, u"r1n2"},
      {"number beyond the node count", 1,
       {NodeWithStat(4, 1, 5, "far"), NodeWithStat(3, 1, 1, "a"), NodeWithStat(3, 1, 2, "b")}, u""},
      {"other positions never chosen", 1, {NodeWithStat(3, 1, 1, "pos3"), NodeWithStat(2, 1, 1, "pos2")}, u""},
      {"no image", 0, {NodeWithStat(4, 1, 1, "x")}, u""},
      {"round and number 0", 1, {NodeWithStat(4, 0, 0, "zero"), NodeWithStat(4, 1, 0, "n0")}, u""},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    pm_->PM_UnLoad();
    ConfigFixture config;
    config.images = SmallImages(c.images);
    config.pm_nodes = c.nodes;
    ASSERT_TRUE(Load(config));
    EXPECT_EQ(pm_->PM_IsShow(), c.chosen.empty() ? 0 : 1);
    EXPECT_EQ(std::u16string(pm_->PM_GetStat(2)), c.chosen);
  }
}

TEST_F(PmFlowTest, ChoiceOutlivesANewDescription) {
  ConfigFixture config;
  config.images = SmallImages(1);
  config.pm_nodes = {NodeWithStat(4, 1, 1, "chosen")};
  ASSERT_TRUE(Load(config));
  ASSERT_EQ(pm_->PM_IsShow(), 1);
  SetNumber(u"nLicense", 2);  // would be rejected now
  ASSERT_TRUE(Reload());
  EXPECT_EQ(pm_->PM_IsShow(), 1);
  EXPECT_EQ(std::u16string(pm_->PM_GetStat(1)), u"chosen");
}

TEST_F(PmFlowTest, TipFollowsTheChosenNeedsDaysList) {
  const auto day_entry = [](const std::string& fields) { return zvxpp::testing::BlockFixture{0, Utf8Bytes(fields)}; };
  struct TipCase {
    const char* name;
    BlockListFixture days;
    bool tip;
  };
  const std::string file = MarkFile().string();
  const TipCase cases[] = {
      {"empty days list", {}, true},
      // Four-field entries pass the show rule (far limit) but are never compared by the tip rule.
      {"only four-field entries", {day_entry(file + ";S;Installed;99999")}, false},
  };
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.name);
    pm_->PM_UnLoad();
    ConfigFixture config;
    config.images = SmallImages(1);
    config.pm_nodes = {OpenNode(1, 1)};
    config.pm_nodes[0].needs[0].lists[1] = c.days;
    ASSERT_TRUE(Load(config));
    EXPECT_EQ(pm_->PM_IsShowTip(), 0);  // the tip never starts a walk
    ASSERT_EQ(pm_->PM_IsShow(), 1);
    EXPECT_EQ(pm_->PM_IsShowTip(), c.tip ? 1 : 0);
  }
}

// Mark lists of the need, in the fixture's order.
enum MarkList { kCheck = 0, kDays = 1, kPid = 2, kShow = 3, kPidWrite = 4, kClick = 5, kDelete = 6, kTipClose = 7 };

TEST_F(PmFlowTest, RecordsAreReadBackByTheNextEngine) {
  ConfigFixture config;
  config.images = SmallImages(1);
  PmNodeFixture node = OpenNode(1, 1);
  auto& lists = node.needs[0].lists;
  lists[kCheck] = {{0, MarkEntry("PM", "tipShown")}};  // shown once: the mark must be absent
  lists[kShow] = {{0, MarkEntry("PM", "*Shown")}};
  lists[kPidWrite] = {{0, MarkEntry("PM", "PID")}};
  lists[kClick] = {{0, MarkEntry("PM", "*Clicked")}};
  lists[kDelete] = {{1, MarkEntry("PM", "tipShown")}, {0, MarkEntry("PM", "Cleared")}};
  lists[kTipClose] = {{0, MarkEntry("PM", "TipClosed")}};
  config.pm_nodes = {node};
  ASSERT_TRUE(Load(config));

  ASSERT_EQ(pm_->PM_IsShow(), 1);
  EXPECT_EQ(pm_->PM_ReadShowR(2), 0);
  EXPECT_EQ(pm_->PM_WriteShowW(2), 1);
  EXPECT_EQ(pm_->PM_ReadShowR(2), 1);
  EXPECT_EQ(pm_->PM_ReadShowR(1), 0);  // "*" is "icon" for type 1, "tip" otherwise
  EXPECT_EQ(pm_->PM_WriteClickedW(1), 1);
  EXPECT_EQ(pm_->PM_ReadClickedR(1), 1);
  EXPECT_EQ(pm_->PM_ReadClickedR(2), 0);
  EXPECT_EQ(pm_->PM_WriteMiniTipCloseW(0), 1);
  EXPECT_EQ(pm_->PM_WriteDeleteW(0), 1);
  EXPECT_EQ(pm_->PM_ReadShowR(2), 0);
  EXPECT_EQ(pm_->PM_WriteShowW(2), 1);

  const std::u16string marks = ReadUtf16File(MarkFile());
  for (std::u16string_view key : {u"tipShown=1", u"iconClicked=1", u"TipClosed=1", u"PID="}) {
    EXPECT_NE(marks.find(key), std::u16string::npos) << zvxpp_host::Narrow(std::u16string(key).c_str());
  }

  pm_->PM_UnLoad();
  ASSERT_TRUE(Reload());
  EXPECT_EQ(pm_->PM_IsShow(), 0);  // the show mark of the first engine holds it back
}

// Log lines: only in the run with the debug switch.
TEST_F(PmFlowTest, WalkAndRefusalsAreLogged) {
  ConfigFixture config;
  config.images = SmallImages(1);
  PmNodeFixture node = NodeWithStat(4, 1, 2, "stat %s%n");
  node.url.urls = {{kAny, Utf8Bytes("https://x.test/?%s%n%d")}};
  node.window.is_title = 1;
  node.window.title_text.text = {{kAny, Utf16Bytes(std::u16string(2048, u'z'))}};  // 4,096 bytes + 2
  config.pm_nodes = {node, NodeWithStat(3, 1, 1, "other")};
  ASSERT_TRUE(Load(config));
  ASSERT_EQ(pm_->PM_IsShow(), 1);
  ZvxList* list = nullptr;
  EXPECT_EQ(pm_->PM_GetText(&list, 0, ContentType(1)), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(std::u16string(pm_->PM_GetUrl(2)), u"https://x.test/?%s%n%d");
  EXPECT_EQ(std::u16string(pm_->PM_GetStat(2)), u"stat %s%n");
  pm_->PM_UnLoad();
  pm_.reset();
  api_->NVL_Free(description_);
  description_ = nullptr;
  api_.reset();
  library_.reset();  // flushes and closes the log

  const fs::path log = LogPath();
  if (!DebugSwitchGiven()) GTEST_SKIP() << "log lines are written with /formdebuglog only";
  const std::vector<std::u16string> lines = ReadLogMessages(log);
  const std::u16string p = u"[(PM)ZVXPP.dll] --- ";
  const std::vector<std::u16string> expected = {
      p + u"WriteDeleteAllW 4-1-2",
      p + u"4-1-1 nil",
      p + u"4-1-2 True",
      p + u"[Error!] TPMPromParse.GetBuffer > 4096 (ProductPromotion\\HdPromConfig\\uPMPromParse)",
      p + u"TPMPromParse.GetUrl url = [https://x.test/?%s%n%d]",
      p + u"submit_app = [stat %s%n]",
  };
  // In this order, among the other lines of the run; matched from the end,
  // so earlier tests' lines cannot stand in for this test's.
  auto at = lines.rbegin();
  for (auto line = expected.rbegin(); line != expected.rend(); ++line) {
    at = std::find(at, lines.rend(), *line);
    ASSERT_NE(at, lines.rend()) << zvxpp_host::Narrow(line->c_str());
  }
}

}  // namespace
}  // namespace zvxpp_host_test
