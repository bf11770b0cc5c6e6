// HD slot choice through the C ABI: walk order, rounds and clicked states
// over several host runs that share one mark folder, and the walk's log.
#include <algorithm>
#include <array>

#include "hd_fixture.h"

namespace zvxpp_host_test {
namespace {

// A need that never admits the default host (licence kind 1).
NeedFixture Rejecting() {
  NeedFixture need;
  need.license[0] = 4;
  return need;
}

std::array<int32_t, 3> Rounds(const zvxpp_host::HdApi& hd) {
  return {hd.HD_GetCurrentPopWindowRound(1), hd.HD_GetCurrentPopWindowRound(2), hd.HD_GetCurrentPopWindowRound(3)};
}

TEST_F(HdHostTest, WalkChoosesTheFirstPassingNodeInRoundOrder) {
  struct Case {
    const char* name;
    std::vector<HdNodeFixture> nodes;
    std::array<int32_t, 3> rounds;  // icon, banner, new banner
  };
  const std::vector<Case> cases = {
      {"earlier round wins over a lower number",
       {Node(2, 2, 1, {NeedFixture{}}), Node(2, 1, 3, {NeedFixture{}}), Node(5, 1, 1, {NeedFixture{}})},
       {1, -1, -1}},
      {"a failing node is passed over", {Node(2, 1, 1, {Rejecting()}), Node(2, 2, 2, {NeedFixture{}})}, {2, -1, -1}},
      {"a later need of the node passes", {Node(3, 1, 1, {Rejecting(), NeedFixture{}})}, {-1, 1, -1}},
      {"a round beyond the node count is never visited",
       {Node(3, 3, 1, {NeedFixture{}}), Node(2, 1, 1, {NeedFixture{}})},
       {1, -1, -1}},
      {"position 5 feeds no slot", {Node(5, 1, 1, {NeedFixture{}})}, {-1, -1, -1}},
      {"all three slots in one walk",
       {Node(8, 1, 1, {NeedFixture{}}), Node(3, 2, 1, {NeedFixture{}}), Node(2, 1, 2, {NeedFixture{}})},
       {1, 2, 1}},
      {"a node without needs", {Node(2, 1, 1, {})}, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->HD_UnLoad();
    Load(c.nodes);
    // The banner question walks for every open slot.
    EXPECT_EQ(hd_->HD_IsShowBanner(), c.rounds[1] > 0 ? 1 : 0);
    EXPECT_EQ(Rounds(*hd_), c.rounds);
    EXPECT_EQ(hd_->HD_IsShowIcon(), c.rounds[0] > 0 ? 1 : 0);
    EXPECT_EQ(hd_->HD_IsShowNewBanner(), c.rounds[2] > 0 ? 1 : 0);
  }
}

TEST_F(HdHostTest, NoImagesNoChoice) {
  ConfigFixture config;
  config.images = {};
  config.hd = HdSectionFixture{};
  config.hd->nodes = {Node(2, 1, 1, {NeedFixture{}})};
  images_.clear();
  const fs::path path = work_ / "no_images.upt";
  WriteConfig(config, path);
  ASSERT_EQ(api_->HD_LoadConfig(path.u16string().c_str(), description_), 1);
  EXPECT_EQ(hd_->HD_IsShowIcon(), 0);
  EXPECT_EQ(hd_->HD_GetCurrentPopWindowRound(1), -1);
}

// A file without an HD section (fewer than 100 bytes after the run list)
// reads as one with an empty section: every query walks, finds no node,
// answers false and writes nothing but its log lines.
TEST_F(HdHostTest, NoHdSectionReadsAsAnEmptySection) {
  const fs::path log = LogPath();
  fs::remove(log);
  ConfigFixture config;
  config.hd.reset();
  Load(std::move(config));
  EXPECT_EQ(hd_->HD_IsShowIcon(), 0);
  EXPECT_EQ(hd_->HD_IsShowBanner(), 0);
  EXPECT_EQ(hd_->HD_IsShowNewBanner(), 0);
  EXPECT_EQ(hd_->HD_GetCurrentPopWindowRound(1), -1);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(work_)) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<fs::path>{"popconfig.upt"});
  if (!zvxpp_host_test::DebugSwitchGiven()) return;

  std::vector<std::string> lines;
  for (const auto& line : zvxpp_host_test::ReadLogMessages(log)) {
    const std::string text = zvxpp_host::Narrow(line.c_str());
    if (text.find("WriteDeleteAllW") != std::string::npos || text.find(" --- not ") != std::string::npos) {
      lines.push_back(text);
    }
  }
  const std::vector<std::string> per_query = {"[ZVXPP.dll] --- WriteDeleteAllW not Node", "[ZVXPP.dll] --- not Node"};
  std::vector<std::string> expected;
  for (int query = 0; query < 3; ++query) expected.insert(expected.end(), per_query.begin(), per_query.end());
  EXPECT_EQ(lines, expected);
}

// Each slot has a first-round node that a click retires and a second-round
// node that always passes; marks live in one file across the runs.
TEST_F(HdHostTest, RoundsFollowTheMarksOverRuns) {
  Load({Node(2, 1, 1, {MarkedNeed(Marks(), 2)}), Node(2, 2, 1, {NeedFixture{}}),
        Node(3, 1, 1, {MarkedNeed(Marks(), 3)}), Node(8, 1, 1, {MarkedNeed(Marks(), 8)}),
        Node(8, 2, 1, {NeedFixture{}})});
  auto ask_all = [&] {
    hd_->HD_IsShowIcon();
    hd_->HD_IsShowBanner();
    hd_->HD_IsShowNewBanner();
    return Rounds(*hd_);
  };

  EXPECT_EQ(ask_all(), (std::array<int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(hd_->HD_WriteShowW(1), 1);
  EXPECT_EQ(hd_->HD_ReadShowR(1), 1);
  EXPECT_EQ(hd_->HD_WriteDeleteW(1), 1);  // removes the show and click marks
  EXPECT_EQ(hd_->HD_ReadShowR(1), 0);
  EXPECT_EQ(hd_->HD_WriteClickedW(1), 1);
  EXPECT_EQ(hd_->HD_ReadClickedR(1), 1);
  EXPECT_EQ(hd_->HD_WriteClickedW(3), 1);
  EXPECT_EQ(hd_->HD_WriteShowW(4), 0);

  NextRun();  // the clicked icon and new banner move on to round 2
  EXPECT_EQ(ask_all(), (std::array<int32_t, 3>{2, 1, 2}));
  EXPECT_EQ(hd_->HD_ReadClickedR(2), 0);
  EXPECT_EQ(hd_->HD_WriteDeleteW(4), 0);

  NextRun();  // and stay there
  EXPECT_EQ(ask_all(), (std::array<int32_t, 3>{2, 1, 2}));
}

TEST_F(HdHostTest, NewBannerIsChosenAfreshAtEveryQuery) {
  Load({Node(8, 1, 1, {MarkedNeed(Marks(), 8)})});
  EXPECT_EQ(hd_->HD_IsShowNewBanner(), 1);
  EXPECT_EQ(hd_->HD_WriteNewBannerCloseW(3), 1);
  EXPECT_EQ(hd_->HD_ReadNewBannerCloseR(3), 1);
  EXPECT_EQ(hd_->HD_WriteClickedW(3), 1);
  EXPECT_EQ(hd_->HD_IsShowNewBanner(), 0);
  // The node of the earlier choice still answers; the need is gone.
  EXPECT_EQ(hd_->HD_GetCurrentPopWindowRound(3), 1);
  EXPECT_EQ(hd_->HD_ReadClickedR(3), 0);
}

TEST_F(HdHostTest, ClickedStateFollowsCloseTypeAndFirstShow) {
  struct Case {
    uint32_t close_type;
    int32_t before_show, after_show;  // first run (no show mark), second run (show mark)
  };
  const std::vector<Case> cases = {{0, 0, 0}, {1, 1, 1}, {2, 0, 1}, {3, 1, 0}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "close type " << c.close_type);
    api_->HD_UnLoad();
    fs::remove(Marks());
    HdNodeFixture banner = Node(3, 1, 1, {MarkedNeed(Marks(), 3)});
    banner.close_type = c.close_type;
    Load({banner});
    ASSERT_EQ(hd_->HD_IsShowBanner(), 1);
    EXPECT_EQ(hd_->HD_GetClickedState(2), c.before_show);
    EXPECT_EQ(hd_->HD_WriteShowW(2), 1);
    EXPECT_EQ(hd_->HD_GetClickedState(2), c.before_show);  // the flag is taken while walking
    NextRun();
    ASSERT_EQ(hd_->HD_IsShowBanner(), 1);
    EXPECT_EQ(hd_->HD_GetClickedState(2), c.after_show);
    EXPECT_EQ(hd_->HD_GetClickedState(1), 0);
    EXPECT_EQ(hd_->HD_GetClickedState(0), 0);
    EXPECT_EQ(hd_->HD_GetCurrentPopWindowRound(4), -1);
  }
}

// The walk's own lines, in order (written only with the debug switch).
TEST_F(HdHostTest, WalkLogLines) {
  const fs::path log = LogPath();
  fs::remove(log);
  Load({Node(2, 1, 1, {NeedFixture{}}), Node(8, 1, 1, {NeedFixture{}})});
  hd_->HD_IsShowIcon();
  hd_->HD_IsShowIcon();  // answered without a walk
  hd_->HD_IsShowNewBanner();
  hd_->HD_GetUrl(1);
  if (!zvxpp_host_test::DebugSwitchGiven()) return;

  const std::string prefix = "[ZVXPP.dll] --- ";
  const std::vector<std::string> ours = {"icon ", "banner ", "New Banner ", "WriteDeleteAllW", "not Image",
                                         "not Node", "THdPromParse.GetUrl"};
  std::vector<std::string> lines;
  for (const auto& line : zvxpp_host_test::ReadLogMessages(log)) {
    const std::string text = zvxpp_host::Narrow(line.c_str());
    if (text.rfind(prefix, 0) != 0) continue;
    const std::string message = text.substr(prefix.size());
    if (std::any_of(ours.begin(), ours.end(), [&](const std::string& o) { return message.rfind(o, 0) == 0; })) {
      lines.push_back(message);
    }
  }
  std::vector<std::string> expected = {"WriteDeleteAllW 2-1-1", "WriteDeleteAllW 8-1-1", "icon 2-1-1 True",
                                       "banner 3-1-1 nil",      "banner 3-1-2 nil",      "New Banner 8-1-1 True",
                                       "banner 3-2-1 nil",      "banner 3-2-2 nil",      "WriteDeleteAllW 2-1-1",
                                       "WriteDeleteAllW 8-1-1", "banner 3-1-1 nil",      "banner 3-1-2 nil",
                                       "New Banner 8-1-1 True", "banner 3-2-1 nil",      "banner 3-2-2 nil",
                                       "THdPromParse.GetUrl url = []"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace zvxpp_host_test
