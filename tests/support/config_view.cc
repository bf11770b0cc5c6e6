#include "support/config_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zvxpp::testing {

namespace {

template <class List>
BlockListFixture BlocksToFixture(const List& list) {
  BlockListFixture out;
  for (const auto& block : list) out.push_back({block->flag, block->data.ToVector()});
  return out;
}

}  // namespace

BlockListFixture ToFixture(const KeyedBlockList& list) { return BlocksToFixture(list); }

BlockListFixture ToFixture(const IndexedBlockList& list) { return BlocksToFixture(list); }

TextBlockFixture ToFixture(const TPPCText& block) {
  TextBlockFixture out;
  out.pos = ToFixture(block.F_PosList);
  out.text = ToFixture(block.F_TextList);
  out.font_size = ToFixture(block.F_FontSizeList);
  out.font_name = ToFixture(block.F_FontNameList);
  out.font_color = ToFixture(block.F_FontColorList);
  out.font_bold = ToFixture(block.F_FontBoldList);
  if (const KeyedBlockList* underline = block.UnderlineList()) out.underline = ToFixture(*underline);
  return out;
}

NeedFixture ToFixture(const TPPCNeed& need) {
  NeedFixture out;
  out.stime_enable = need.Fn_StimeEnable;
  out.stime1 = need.Fn_Stime1;
  out.etime1 = need.Fn_Etime1;
  out.stime_enable2 = need.Fn_StimeEnable2;
  out.stime2 = need.Fn_Stime2;
  out.etime2 = need.Fn_Etime2;
  out.lang = need.Fn_Lang;
  out.version.assign(need.Fn_Version.begin(), need.Fn_Version.end());
  out.license.assign(need.Fn_License.begin(), need.Fn_License.end());
  out.trial.assign(need.Fn_Trial.begin(), need.Fn_Trial.end());
  out.usr.assign(need.Fn_Usr.begin(), need.Fn_Usr.end());
  out.full_screen = need.F_FullScreen;
  out.delay_time = need.F_DelayTime;
  out.zvx_promote = need.F_ZVXPromote;
  const IndexedBlockList* lists[] = {&need.F_CheckList, &need.F_DaysList,  &need.F_PIDList,
                                     &need.F_ShowWList, &need.F_PIDWList,  &need.F_ClickWList,
                                     &need.F_DeleteWList, &need.F_tipCloseWList};
  for (size_t i = 0; i < out.lists.size(); ++i) out.lists[i] = ToFixture(*lists[i]);
  out.tip_pop_window = need.Fn_pmTipPopWindow;
  return out;
}

TimerFixture ToFixture(const TPPCTimer& timer) {
  TimerFixture out;
  out.type = static_cast<uint8_t>(timer.Fn_Type);
  out.on_close = static_cast<uint8_t>(timer.Fn_OnClose);
  out.time = static_cast<uint16_t>(timer.Fn_Num);
  out.extra = timer.F_Extra;
  out.font = ToFixture(timer.F_Font);
  out.flag = static_cast<uint32_t>(timer.F_nFlag);
  return out;
}

namespace {

template <class Item, class Groups>
auto GroupsToFixture(const Groups& groups) {
  KeyedFixtures<std::vector<Item>> out;
  for (const auto& group : groups) {
    std::vector<Item> items;
    for (const auto& item : group->value) items.push_back(ToFixture(*item));
    out.emplace_back(group->flag, std::move(items));
  }
  return out;
}

std::vector<NeedFixture> NeedsToFixture(const NeedList& needs) {
  std::vector<NeedFixture> out;
  for (const auto& need : needs) out.push_back(ToFixture(*need));
  return out;
}

UrlFixture UrlToFixture(const TPPCUrl& url) {
  UrlFixture out;
  out.urls = ToFixture(url.UrlList());
  for (const auto& type : url.TypeList()) out.types.push_back(type->data.ToVector());
  return out;
}

// The parts both node kinds share.
template <class Fixture, class Node>
Fixture NodeToFixture(const Node& node) {
  Fixture out;
  out.pos = node.Fn_Pos;
  out.round = node.Fn_Round;
  out.num = node.Fn_Num;
  out.needs = NeedsToFixture(node.FNeedList);
  out.window = ToFixture(node.FWindow);
  out.url = UrlToFixture(node.FUrl);
  out.stats = ToFixture(node.FStat.StatList());
  out.nums = ToFixture(node.FNumsList);
  if (node.FNote) out.note = node.FNote->data.ToVector();
  return out;
}

}  // namespace

PmWindowFixture ToFixture(const TPPCWindow& w) {
  PmWindowFixture out;
  out.bg_img = ToFixture(w.F_BgImgList);
  out.is_btn = w.F_IsBtn;
  out.btn_img = ToFixture(w.F_BtnImgList);
  out.btn_text = ToFixture(w.F_BtnText);
  out.down_nums = ToFixture(w.F_DownNums);
  out.is_buy = w.F_IsBuy;
  out.buy_text = ToFixture(w.FBuyText);
  out.is_cls = w.F_IsCls;
  out.cls_img = ToFixture(w.F_ClsImgList);
  out.cls_pos = ToFixture(w.F_ClsPosList);
  out.cls_hint = ToFixture(w.F_ClsHintList);
  out.is_cls_char = w.F_IsClsChar;
  out.cls_text = ToFixture(w.FClsText);
  out.is_title = w.F_IsTitle;
  out.title_text = ToFixture(w.F_TitleText);
  out.custom_texts = GroupsToFixture<TextBlockFixture>(w.F_CustomTextList);
  for (const auto& group : w.F_Icons.F_IconList) {
    std::vector<std::vector<uint8_t>> items;
    for (const auto& item : group->value) items.push_back(item->data.ToVector());
    out.icons.emplace_back(group->flag, std::move(items));
  }
  out.extra_data = ToFixture(w.F_ExtraData);
  out.timers = GroupsToFixture<TimerFixture>(w.F_Timers);
  out.is_turntable = w.F_IsTurntable;
  out.turn_orseque = ToFixture(w.F_IsTurnOrsequeList);
  out.turntable = ToFixture(w.F_TurntableList);
  out.turntable_pos = ToFixture(w.F_TurntablePosList);
  out.bg_animation = ToFixture(w.F_BgAnimationList);
  return out;
}

HdWindowFixture ToFixture(const THdWindow& w) {
  HdWindowFixture out;
  out.bg_img = ToFixture(w.F_BgImgList);
  out.btn_img = ToFixture(w.F_BtnImgList);
  out.title_text = ToFixture(w.F_TitleTextList);
  out.desc_text = ToFixture(w.F_DescTextList);
  out.btn_text = ToFixture(w.F_BtnTextList);
  for (const auto& font : w.F_TitleFontList) out.title_fonts.emplace_back(font->flag, ToFixture(font->value));
  for (const auto& font : w.F_DescFontList) out.desc_fonts.emplace_back(font->flag, ToFixture(font->value));
  out.btn_font = ToFixture(w.F_BtnFont);
  out.enter_font = ToFixture(w.F_EnterFont);
  out.banner_type = ToFixture(w.F_BannerType);
  out.btn_close_img = ToFixture(w.F_BtnCloseImgList);
  out.btn_close_font = ToFixture(w.F_BtnCloseFont);
  out.desc_close_text = ToFixture(w.F_DescCloseTextList);
  out.desc_close_font = ToFixture(w.F_DescCloseFont);
  return out;
}

PmNodeFixture ToFixture(const TPPCNode& node) { return NodeToFixture<PmNodeFixture>(node); }

HdNodeFixture ToFixture(const THdNode& node) {
  HdNodeFixture out = NodeToFixture<HdNodeFixture>(node);
  out.close_type = static_cast<uint32_t>(node.FCloseType);
  return out;
}

HdSectionFixture ToFixture(const THdPromData& section) {
  HdSectionFixture out;
  out.marker.assign(section.FGuid.begin(), section.FGuid.end());
  out.reserve = section.FReserve;
  out.data_id = section.FDataID;
  out.next_pos = section.FNextPos;
  for (const auto& node : section.FNodeList) out.nodes.push_back(ToFixture(*node));
  return out;
}

ConfigFixture ToFixture(const TPPCFileParse& config) {
  ConfigFixture out;
  out.marker.assign(config.FGuid.begin(), config.FGuid.end());
  for (const auto& image : config.FDataImgs.ImageList()) {
    ImageFixture fixture;
    fixture.flag = image->flag;
    auto bytes = image->GetImageBytes();
    fixture.data.assign(bytes.begin(), bytes.end());
    std::u16string md5 = image->GetMD5();
    fixture.md5.assign(md5.begin(), md5.end());  // ASCII hex digits
    fixture.name = image->GetName();
    out.images.push_back(std::move(fixture));
  }
  for (const auto& node : config.FNodeList) out.pm_nodes.push_back(ToFixture(*node));
  out.run_list = ToFixture(config.F_RunList);
  out.hd = ToFixture(config.FHdPromData);
  return out;
}

namespace {

// Node by node and part by part, so a failure names what differs.
template <class NodeFixture>
void ExpectNodesMatch(const std::vector<NodeFixture>& got, const std::vector<NodeFixture>& expected,
                      const char* kind) {
  ASSERT_EQ(got.size(), expected.size()) << kind << " count";
  for (size_t i = 0; i < got.size(); ++i) {
    const NodeFixture& g = got[i];
    const NodeFixture& e = expected[i];
    EXPECT_TRUE(g.pos == e.pos && g.round == e.round && g.num == e.num) << kind << " " << i << ": key";
    EXPECT_EQ(g.needs, e.needs) << kind << " " << i << ": needs";
    EXPECT_EQ(g.window, e.window) << kind << " " << i << ": window";
    EXPECT_TRUE(g.url == e.url && g.stats == e.stats) << kind << " " << i << ": URL or statistics";
    EXPECT_TRUE(g.nums == e.nums && g.note == e.note) << kind << " " << i << ": numbers or note";
  }
}

}  // namespace

void ExpectConfigMatches(const TPPCFileParse& actual, const ConfigFixture& expected) {
  ConfigFixture got = ToFixture(actual);
  std::string marker = expected.marker.substr(0, 36);
  marker.resize(36, '\0');
  EXPECT_EQ(got.marker, marker);
  EXPECT_EQ(got.images, expected.images);
  ExpectNodesMatch(got.pm_nodes, expected.pm_nodes, "PM node");
  EXPECT_EQ(got.run_list, expected.run_list);
  const HdSectionFixture& hd = *got.hd;
  if (!expected.hd) {
    EXPECT_TRUE(hd.nodes.empty());
    EXPECT_EQ(hd.data_id, 0);
    return;
  }
  std::string hd_marker = expected.hd->marker.substr(0, 36);
  hd_marker.resize(36, '\0');
  EXPECT_EQ(hd.marker, hd_marker);
  EXPECT_EQ(hd.reserve, expected.hd->reserve);
  EXPECT_EQ(hd.data_id, expected.hd->data_id);
  if (expected.hd->next_pos) EXPECT_EQ(hd.next_pos, expected.hd->next_pos);
  ExpectNodesMatch(hd.nodes, expected.hd->nodes, "HD node");
  for (size_t i = 0; i < std::min(hd.nodes.size(), expected.hd->nodes.size()); ++i) {
    EXPECT_EQ(hd.nodes[i].close_type, expected.hd->nodes[i].close_type) << "HD node " << i;
  }
}

}  // namespace zvxpp::testing
