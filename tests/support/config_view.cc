/*
 * Converts parsed container objects into the plain fixture structs of config_builder.h and
 * compares them with expected fixtures. Each ToFixture overload copies one object's fields into
 * its fixture and hands nested parts to the overload for their type, so ToFixture(Config) walks
 * images, PM nodes, run list and HD section from the top down. ExpectConfigMatches converts the
 * parsed configuration once, then compares it part by part with gtest expectations, so a failure
 * names the part that differs instead of reporting one large inequality.
 */
#include "support/config_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zvxpp::testing {

namespace {

// Serves both block-list kinds. Each element is dereferenced for its flag, and its data is copied
// out with ToVector. List order is kept, so fixtures compare position by position.
template <class List>
BlockListFixture BlocksToFixture(const List& list) {
  BlockListFixture out;
  for (const auto& block : list) out.push_back({block->flag, block->data.ToVector()});
  return out;
}

}  // namespace

BlockListFixture ToFixture(const KeyedBlockList& list) { return BlocksToFixture(list); }

BlockListFixture ToFixture(const IndexedBlockList& list) { return BlocksToFixture(list); }

TextBlockFixture ToFixture(const TextBlock& block) {
  TextBlockFixture out;
  out.pos = ToFixture(block.position_list_);
  out.text = ToFixture(block.text_list_);
  out.font_size = ToFixture(block.font_size_list_);
  out.font_name = ToFixture(block.font_name_list_);
  out.font_color = ToFixture(block.font_color_list_);
  out.font_bold = ToFixture(block.font_bold_list_);
  // Only blocks that have an underline list return non-null here. Otherwise underline stays empty,
  // which matches fixtures whose block is written without one.
  if (const KeyedBlockList* underline = block.UnderlineList()) out.underline = ToFixture(*underline);
  return out;
}

NeedFixture ToFixture(const Condition& need) {
  NeedFixture out;
  // Both date windows are copied whatever their enable bytes hold, so the comparison also covers
  // the day values of a disabled window.
  out.stime_enable = need.window1_enabled_;
  out.stime1 = need.window1_first_day_;
  out.etime1 = need.window1_last_day_;
  out.stime_enable2 = need.window2_enabled_;
  out.stime2 = need.window2_first_day_;
  out.etime2 = need.window2_last_day_;
  out.lang = need.languages_;
  out.version.assign(need.versions_.begin(), need.versions_.end());
  out.license.assign(need.licences_.begin(), need.licences_.end());
  out.trial.assign(need.trial_.begin(), need.trial_.end());
  out.usr.assign(need.users_.begin(), need.users_.end());
  out.full_screen = need.full_screen_;
  out.delay_time = need.delay_time_;
  out.zvx_promote = need.zvx_promote_;
  // This order must match NeedFixture::lists: check, days, process id, show, process id write,
  // click, delete, tip close. Swapping two entries would file one list's blocks under another's
  // slot.
  const IndexedBlockList* lists[] = {&need.check_list_, &need.days_list_,  &need.process_id_list_,
                                     &need.show_marks_, &need.process_id_marks_,  &need.click_marks_,
                                     &need.delete_marks_, &need.tip_close_marks_};
  for (size_t i = 0; i < out.lists.size(); ++i) out.lists[i] = ToFixture(*lists[i]);
  out.tip_pop_window = need.tip_pop_window_;
  return out;
}

TimerFixture ToFixture(const Timer& timer) {
  TimerFixture out;
  // Each field is cast to the fixture's width: type and close code to one byte, time to two. A
  // wider parsed value would therefore compare only on its low bits.
  out.type = static_cast<uint8_t>(timer.type_);
  out.on_close = static_cast<uint8_t>(timer.close_code_);
  out.time = static_cast<uint16_t>(timer.number_);
  out.extra = timer.positions_;
  out.font = ToFixture(timer.font_);
  out.flag = static_cast<uint32_t>(timer.font_flag_);
  return out;
}

namespace {

// Turns keyed groups, each with a flag and a value list, into (flag, items) pairs. Item is given
// explicitly, and each item goes through the ToFixture overload for its own type, so one template
// serves both custom texts and timers.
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

UrlFixture UrlToFixture(const UrlBlock& url) {
  UrlFixture out;
  out.urls = ToFixture(url.UrlList());
  // Type entries keep only their data and drop their flags, because UrlFixture::types holds bare
  // byte vectors.
  for (const auto& type : url.TypeList()) out.types.push_back(type->data.ToVector());
  return out;
}

// The parts both node kinds share.
template <class Fixture, class Node>
Fixture NodeToFixture(const Node& node) {
  Fixture out;
  out.pos = node.position_;
  out.round = node.round_;
  out.num = node.number_;
  out.needs = NeedsToFixture(node.conditions_);
  // node.window_ selects the PM or HD window overload, so one template handles both node kinds.
  // close_type, which exists only on HD nodes, is added by the caller.
  out.window = ToFixture(node.window_);
  out.url = UrlToFixture(node.url_);
  out.stats = ToFixture(node.stat_.StatList());
  out.nums = ToFixture(node.numbers_);
  // A missing note leaves out.note empty, so an absent note and a present but empty one convert to
  // the same fixture.
  if (node.note_) out.note = node.note_->data.ToVector();
  return out;
}

}  // namespace

PmWindowFixture ToFixture(const PmWindow& w) {
  PmWindowFixture out;
  out.bg_img = ToFixture(w.background_image_list_);
  out.is_btn = w.has_button_;
  out.btn_img = ToFixture(w.button_image_list_);
  out.btn_text = ToFixture(w.button_text_);
  out.down_nums = ToFixture(w.download_numbers_);
  out.is_buy = w.has_purchase_;
  out.buy_text = ToFixture(w.purchase_text_);
  out.is_cls = w.has_close_;
  out.cls_img = ToFixture(w.close_image_list_);
  out.cls_pos = ToFixture(w.close_position_list_);
  out.cls_hint = ToFixture(w.close_hint_list_);
  out.is_cls_char = w.has_close_text_;
  out.cls_text = ToFixture(w.close_text_);
  out.is_title = w.has_title_;
  out.title_text = ToFixture(w.title_text_);
  out.custom_texts = GroupsToFixture<TextBlockFixture>(w.custom_texts_);
  // Icon items are raw byte blocks with no ToFixture overload, so they are copied inline here
  // rather than through GroupsToFixture.
  for (const auto& group : w.icons_.icon_list_) {
    std::vector<std::vector<uint8_t>> items;
    for (const auto& item : group->value) items.push_back(item->data.ToVector());
    out.icons.emplace_back(group->flag, std::move(items));
  }
  out.extra_data = ToFixture(w.extra_content_);
  out.timers = GroupsToFixture<TimerFixture>(w.timers_);
  out.is_turntable = w.has_turntable_;
  out.turn_orseque = ToFixture(w.turn_order_list_);
  out.turntable = ToFixture(w.turntable_list_);
  out.turntable_pos = ToFixture(w.turntable_pos_list_);
  out.bg_animation = ToFixture(w.background_animation_list_);
  return out;
}

HdWindowFixture ToFixture(const HdWindow& w) {
  HdWindowFixture out;
  out.bg_img = ToFixture(w.background_image_list_);
  out.btn_img = ToFixture(w.button_image_list_);
  out.title_text = ToFixture(w.title_text_list_);
  out.desc_text = ToFixture(w.description_text_list_);
  out.btn_text = ToFixture(w.button_text_list_);
  for (const auto& font : w.title_font_list_) out.title_fonts.emplace_back(font->flag, ToFixture(font->value));
  for (const auto& font : w.description_font_list_) out.desc_fonts.emplace_back(font->flag, ToFixture(font->value));
  out.btn_font = ToFixture(w.button_font_);
  out.enter_font = ToFixture(w.entry_font_);
  out.banner_type = ToFixture(w.banner_type_);
  out.btn_close_img = ToFixture(w.button_close_image_list_);
  out.btn_close_font = ToFixture(w.button_close_font_);
  out.desc_close_text = ToFixture(w.description_close_text_list_);
  out.desc_close_font = ToFixture(w.description_close_font_);
  return out;
}

PmNodeFixture ToFixture(const PmNode& node) { return NodeToFixture<PmNodeFixture>(node); }

HdNodeFixture ToFixture(const HdNode& node) {
  HdNodeFixture out = NodeToFixture<HdNodeFixture>(node);
  out.close_type = static_cast<uint32_t>(node.close_type_);
  return out;
}

HdSectionFixture ToFixture(const HdSection& section) {
  HdSectionFixture out;
  out.marker.assign(section.marker_.begin(), section.marker_.end());
  out.reserve = section.reserved_;
  out.data_id = section.data_id_;
  // next_pos is always set here from the parsed section end, while an expected fixture may leave
  // it unset. ExpectConfigMatches compares it only when the expected value is set.
  out.next_pos = section.section_end_;
  for (const auto& node : section.nodes_) out.nodes.push_back(ToFixture(*node));
  return out;
}

ConfigFixture ToFixture(const Config& config) {
  ConfigFixture out;
  out.marker.assign(config.marker_.begin(), config.marker_.end());
  for (const auto& image : config.images_.ImageList()) {
    ImageFixture fixture;
    fixture.flag = image->flag;
    auto bytes = image->GetImageBytes();
    fixture.data.assign(bytes.begin(), bytes.end());
    // Each UTF-16 unit is narrowed to char one at a time. This keeps ASCII characters intact but
    // would change any unit outside the char range.
    std::u16string md5 = image->GetMD5();
    fixture.md5.assign(md5.begin(), md5.end());  // ASCII hex digits
    fixture.name = image->GetName();
    out.images.push_back(std::move(fixture));
  }
  for (const auto& node : config.nodes_) out.pm_nodes.push_back(ToFixture(*node));
  out.run_list = ToFixture(config.run_list_);
  // The HD section is always converted, so got.hd is always set and ExpectConfigMatches can
  // dereference it without a check.
  out.hd = ToFixture(config.hd_section_);
  return out;
}

namespace {

// Node by node and part by part, so a failure names what differs.
template <class NodeFixture>
void ExpectNodesMatch(const std::vector<NodeFixture>& got, const std::vector<NodeFixture>& expected,
                      const char* kind) {
  // ASSERT_EQ returns only from this helper, so the caller goes on checking the remaining parts
  // after a count mismatch.
  ASSERT_EQ(got.size(), expected.size()) << kind << " count";
  for (size_t i = 0; i < got.size(); ++i) {
    const NodeFixture& g = got[i];
    const NodeFixture& e = expected[i];
    // pos, round and num together form the node's key and are reported as a single failure.
    EXPECT_TRUE(g.pos == e.pos && g.round == e.round && g.num == e.num) << kind << " " << i << ": key";
    EXPECT_EQ(g.needs, e.needs) << kind << " " << i << ": needs";
    EXPECT_EQ(g.window, e.window) << kind << " " << i << ": window";
    EXPECT_TRUE(g.url == e.url && g.stats == e.stats) << kind << " " << i << ": URL or statistics";
    EXPECT_TRUE(g.nums == e.nums && g.note == e.note) << kind << " " << i << ": numbers or note";
  }
}

}  // namespace

void ExpectConfigMatches(const Config& actual, const ConfigFixture& expected) {
  ConfigFixture got = ToFixture(actual);
  // The file keeps the marker in exactly 36 bytes, so the expected marker is first cut or
  // NUL-padded to that length. A 40-character marker compares on its first 36 characters; a
  // 30-character one compares with six NULs appended.
  std::string marker = expected.marker.substr(0, 36);
  marker.resize(36, '\0');
  EXPECT_EQ(got.marker, marker);
  EXPECT_EQ(got.images, expected.images);
  ExpectNodesMatch(got.pm_nodes, expected.pm_nodes, "PM node");
  EXPECT_EQ(got.run_list, expected.run_list);
  const HdSectionFixture& hd = *got.hd;
  // With no expected HD section, the parsed one must still exist but be empty: no nodes and data
  // id 0.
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
  // An unset next_pos means the builder chose the position after the section, a value the fixture
  // does not hold, so the check is skipped.
  if (expected.hd->next_pos) EXPECT_EQ(hd.next_pos, expected.hd->next_pos);
  ExpectNodesMatch(hd.nodes, expected.hd->nodes, "HD node");
  // close_type exists only on HD nodes, so it is compared here. std::min keeps the indexing in
  // range when the node counts differ and the count assertion has already failed.
  for (size_t i = 0; i < std::min(hd.nodes.size(), expected.hd->nodes.size()); ++i) {
    EXPECT_EQ(hd.nodes[i].close_type, expected.hd->nodes[i].close_type) << "HD node " << i;
  }
}

}  // namespace zvxpp::testing
