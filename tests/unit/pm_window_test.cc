/*
 * Checks the window block by building bytes from a fixture with the support writer, parsing them
 * with ParseFromBytes and comparing either fields or the bytes that SavedBytes writes back. The
 * format revision passed to the parser decides whether a timer section is read. A presence byte
 * decides whether its optional section is read at all. Further tests cover per-flag access that
 * gets or creates and deletes, name lists, Assign between windows and between flags, and the icon
 * and timer sub-blocks on their own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "container/config.h"
#include "container/pm_window.h"
#include "support/block_io.h"
#include "support/config_builder.h"
#include "support/entry_access_check.h"
#include "support/sample_blocks.h"

namespace zvxpp {
namespace {

using testing::BlockListFixture;
using testing::ByteBuilder;
using testing::ParseFromBytes;
using testing::FullPmWindow;
using testing::PmWindowFixture;
using testing::SavedBytes;
using testing::TextBlockFixture;
using testing::TimerFixture;

// Serialises a fixture to bytes. With with_timers false, the timer count and timer lists are left
// out, which is the layout the earlier revision parses to the end.
std::vector<uint8_t> Bytes(const PmWindowFixture& fixture, bool with_timers = true) {
  ByteBuilder out;
  testing::WritePmWindow(out, fixture, with_timers);
  return out.bytes();
}

// Two flags built with only the first argument differing. The tests use them as two separate keys
// under which per-flag lists are stored and looked up.
const uint32_t kEn = MakeFlag(0, 255, 255, 0);
const uint32_t kDe = MakeFlag(1, 255, 255, 0);

// Reads entry 0 of the block through GetTextInfoFromIndex and returns only its text, so the checks
// compare the visible string rather than raw bytes.
std::u16string TextOf(const TextBlock& block) {
  TextInfo info;
  block.GetTextInfoFromIndex(info, 0);
  return info.text;
}

// The sizes add up as 2 + 5 + 2 + 2 + 12 + 2 + 1 = 26 for the current revision.
TEST(PmWindowTest, EmptyWindowTakes26BytesAnd24InTheEarlierRevision) {
  // Background count, five presence bytes, custom-text count, icon key count,
  // the empty extra text block, timer count, turntable presence byte.
  const auto current = ByteBuilder().U16(0).Fill(5, 0).U16(0).U16(0).Fill(12, 0).U16(0).U8(0).bytes();
  // The earlier revision lacks only the two-byte timer count, so it is 26 - 2 = 24 bytes.
  const auto earlier = ByteBuilder().U16(0).Fill(5, 0).U16(0).U16(0).Fill(12, 0).U8(0).bytes();
  ASSERT_EQ(current.size(), 26u);
  ASSERT_EQ(earlier.size(), 24u);
  EXPECT_EQ(SavedBytes(PmWindow()), current);

  // A trailing 0xEE byte is appended to each input, so the consumed check proves the parser stops
  // at the window's end instead of eating the rest. Both revisions then write back as the 26-byte
  // current form.
  for (bool is_earlier : {false, true}) {
    auto bytes = is_earlier ? earlier : current;
    bytes.push_back(0xEE);
    size_t consumed = 0;
    auto window = ParseFromBytes<PmWindow>(bytes, &consumed,
                                             is_earlier ? FormatRevision::kEarlier : FormatRevision::kCurrent);
    EXPECT_EQ(consumed, bytes.size() - 1) << (is_earlier ? "earlier" : "current") << " revision";
    EXPECT_EQ(SavedBytes(*window), current) << "the writer produces the current revision";
  }
}

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(PmWindowTest, FullWindowParsesIntoItsFields) {
  // Each check below reads a section through its flag-keyed getter with create set to false, so a
  // key missing from the parse would show up as a null pointer rather than a fresh entry.
  auto w = ParseFromBytes<PmWindow>(Bytes(FullPmWindow()));

  EXPECT_EQ(w->GetBgImgData(kDe, false)->GetWord(0), 4);
  EXPECT_EQ(w->GetBtnImgData(kEn, false)->GetWord(4), 7);
  EXPECT_EQ(TextOf(w->button_text_), u"Buy now");
  EXPECT_FALSE(w->button_text_.HasUnderline());
  EXPECT_EQ(w->GetDownNumData(kEn, false)->len(), 32u);
  EXPECT_EQ(w->purchase_text_.UnderlineList()->size(), 1u);
  EXPECT_EQ(w->GetClsPosData(kEn, false)->GetWord(0), 100);
  EXPECT_EQ(w->GetClsHintData(kEn, false)->len(), 300u);
  EXPECT_EQ(TextOf(w->close_text_), u"Close");
  EXPECT_EQ(TextOf(w->title_text_), u"Title");
  ASSERT_EQ(w->GetCustomTextData(kEn, false)->size(), 2u);
  EXPECT_EQ(TextOf(*(*w->GetCustomTextData(kEn, false))[1]), u"second");
  EXPECT_EQ(TextOf(*(*w->GetCustomTextData(kDe, false))[0]), u"erste");
  EXPECT_EQ(w->icons_.GetCountFromFlag(kEn), 2);
  EXPECT_EQ(w->icons_.GetLeft(kEn, 1), 12);
  EXPECT_EQ(w->icons_.GetHeight(kEn, 1), 15);
  // 65535 is also what the icon getters report for a field never set, as IconTest shows.
  EXPECT_EQ(w->icons_.GetLeft(kEn, 0), 65535);
  EXPECT_NE(w->icons_.GetIcons(kDe), nullptr) << "an icon key without items is kept";
  EXPECT_EQ(TextOf(w->extra_content_), u"extra");
  const auto* timers = w->GetTimerData(kEn, false);
  ASSERT_EQ(timers->size(), 2u);
  EXPECT_EQ((*timers)[0]->GetTimerType(), 2);
  EXPECT_EQ((*timers)[0]->close_code_, 1);
  EXPECT_EQ((*timers)[0]->GetTImerTime(), 600);
  EXPECT_EQ((*timers)[1]->GetTImerTime(), 60);
  EXPECT_EQ((*timers)[1]->font_flag_, static_cast<int32_t>(kEn));
  EXPECT_EQ((*timers)[1]->font_.GetFontSizeData(kEn, false)->data[0], 12);
  EXPECT_EQ(w->has_turntable_, 1);
  EXPECT_EQ(w->GetBgAnimationListData(kEn, false)->data, (std::vector<uint8_t>{4, 4, 4, 4}));
  EXPECT_EQ(w->GetTurntablePosData(kEn, false)->len(), 24u);
}

// The fixture is written without timers and parsed as the earlier revision, so every byte is
// consumed and the timer map stays empty. Writing back produces the current revision, which adds a
// zero timer count.
TEST(PmWindowTest, EarlierRevisionHasNoTimerSection) {
  PmWindowFixture fixture = FullPmWindow();
  const auto input = Bytes(fixture, /*with_timers=*/false);
  size_t consumed = 0;
  auto w = ParseFromBytes<PmWindow>(input, &consumed, FormatRevision::kEarlier);
  EXPECT_EQ(consumed, input.size());
  EXPECT_TRUE(w->timers_.empty());
  EXPECT_EQ(w->has_turntable_, 1) << "the turntable byte follows the extra data";
  EXPECT_EQ(w->GetTurntabImgData(kEn, false)->len(), 12u);
  // Clearing the fixture's timers makes the expected bytes carry a timer count of zero, which is
  // what the writer emits for this window.
  fixture.timers.clear();
  EXPECT_EQ(SavedBytes(*w), Bytes(fixture));
}

TEST(PmWindowTest, TheRevisionComesFromTheStreamNotFromTheProcessWideFlag) {
  // The global flag is saved and restored before any check runs, so later tests see it unchanged.
  // Despite the flag being set to earlier, a parse with no revision argument still reads both
  // timers.
  const bool saved = IsEarlierRevision();
  SetEarlierRevision(true);
  const auto bytes = Bytes(FullPmWindow());
  size_t consumed = 0;
  auto w = ParseFromBytes<PmWindow>(bytes, &consumed);
  SetEarlierRevision(saved);
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_EQ(w->GetTimerData(kEn, false)->size(), 2u);
}

// Each presence byte with a value other than 1 hides its section: nothing is
// read for it, the next field follows at once, and the value is written back.
TEST(PmWindowTest, PresenceBytesAnnounceTheirSectionOnlyWhenExactlyOne) {
  // Each case names a presence byte of the fixture through a member pointer, together with a
  // predicate that tells whether the window's lists for that section came out empty.
  struct Case {
    const char* name;
    uint8_t PmWindowFixture::*presence;
    std::function<bool(const PmWindow&)> section_empty;
  } cases[] = {
      {"button", &PmWindowFixture::is_btn,
       [](const PmWindow& w) {
         return w.button_image_list_.empty() && w.button_text_.text_list_.empty() && w.download_numbers_.empty();
       }},
      {"purchase", &PmWindowFixture::is_buy, [](const PmWindow& w) { return w.purchase_text_.text_list_.empty(); }},
      {"close button", &PmWindowFixture::is_cls,
       [](const PmWindow& w) { return w.close_image_list_.empty() && w.close_position_list_.empty() && w.close_hint_list_.empty(); }},
      {"close caption", &PmWindowFixture::is_cls_char,
       [](const PmWindow& w) { return w.close_text_.text_list_.empty(); }},
      {"title", &PmWindowFixture::is_title, [](const PmWindow& w) { return w.title_text_.text_list_.empty(); }},
      {"turntable", &PmWindowFixture::is_turntable,
       [](const PmWindow& w) { return w.turn_order_list_.empty() && w.background_animation_list_.empty(); }},
  };
  for (const auto& c : cases) {
    // The values 0, 2 and 255 all count as absent, since only 1 announces a section. Because the
    // whole input is still consumed, the writer also leaves out the section's data for these
    // values.
    for (uint8_t value : {uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(value));
      PmWindowFixture fixture = FullPmWindow();
      fixture.*c.presence = value;
      const auto bytes = Bytes(fixture);
      size_t consumed = 0;
      auto w = ParseFromBytes<PmWindow>(bytes, &consumed);
      EXPECT_EQ(consumed, bytes.size());
      EXPECT_TRUE(c.section_empty(*w));
      EXPECT_EQ(TextOf(w->extra_content_), u"extra") << "later sections are read in place";
      // The write-back equals the input, so the non-1 presence value itself is kept rather than
      // turned into 0.
      EXPECT_EQ(SavedBytes(*w), bytes);
    }
  }
}

// Empty keys are placed ahead of the real entries. The custom-text kDe key ends up with its one
// later item, and the timer key with no items is not created at all.
TEST(PmWindowTest, KeysWithoutItemsAreNotKept) {
  PmWindowFixture fixture = FullPmWindow();
  fixture.custom_texts.insert(fixture.custom_texts.begin(), {kDe, {}});  // shadows the later kDe key
  fixture.timers.insert(fixture.timers.begin(), {kDe, {}});
  const auto input = Bytes(fixture);
  size_t consumed = 0;
  auto w = ParseFromBytes<PmWindow>(input, &consumed);
  EXPECT_EQ(consumed, input.size());
  ASSERT_NE(w->GetCustomTextData(kDe, false), nullptr);
  EXPECT_EQ(w->GetCustomTextData(kDe, false)->size(), 1u);
  // Timers under kDe exist only in the inserted empty key, so no timer list exists for that flag.
  EXPECT_EQ(w->GetTimerData(kDe, false), nullptr);
  // Dropping the empty keys lowers each section's key count by one, so the output matches the
  // unmodified fixture byte for byte.
  EXPECT_EQ(SavedBytes(*w), Bytes(FullPmWindow()));
}

// Truncations of a full window: BlockTableTest.EveryTruncationReadsCleanly.
TEST(PmWindowTest, OverstatedCountsReadWithoutError) {
  // 65,535 custom-text keys stated, one key of 255 items started: what the
  // data cannot supply is not materialised.
  const auto bytes = ByteBuilder().U16(0).Fill(5, 0).U16(0xFFFF).U32(kEn).U8(255).U16(1).bytes();
  // The stream promises far more keys and items than it holds. The parse ends at the end of the
  // data with one key holding one item, and nothing further is created for the counts that could
  // not be read.
  auto w = ParseFromBytes<PmWindow>(bytes);
  ASSERT_EQ(w->custom_texts_.size(), 1u);
  EXPECT_EQ(w->GetCustomTextData(kEn, false)->size(), 1u);
}

// For each getter and deleter pair, ExpectEntryAccess checks create-on-get and delete against the
// named list. The number is the byte length a newly created block has for that list, for example
// 32 for download numbers and 0 for close hints.
TEST(PmWindowTest, EntryAccessByFlagCreatesWithTheListsLength) {
  PmWindow w;
  testing::ExpectEntryAccess<PmWindow>(
      w,
      {
          {&PmWindow::GetBgImgData, &PmWindow::DelBgImgData, &PmWindow::background_image_list_, 2},
          {&PmWindow::GetBtnImgData, &PmWindow::DelBtnImgData, &PmWindow::button_image_list_, 6},
          {&PmWindow::GetDownNumData, &PmWindow::DelDownNumData, &PmWindow::download_numbers_, 32},
          {&PmWindow::GetClsImgData, &PmWindow::DelClsImgData, &PmWindow::close_image_list_, 6},
          {&PmWindow::GetClsPosData, &PmWindow::DelClsPosData, &PmWindow::close_position_list_, 7},
          {&PmWindow::GetClsHintData, &PmWindow::DelClsHintData, &PmWindow::close_hint_list_, 0},
          {&PmWindow::GetIsTurnOrsequeData, &PmWindow::DelIsTurnOrsequeData, &PmWindow::turn_order_list_, 7},
          {&PmWindow::GetTurntabImgData, &PmWindow::DelTurntableData, &PmWindow::turntable_list_, 12},
          {&PmWindow::GetTurntablePosData, &PmWindow::DelTurntablePosData, &PmWindow::turntable_pos_list_, 24},
          {&PmWindow::GetBgAnimationListData, &PmWindow::DelBgAnimationData, &PmWindow::background_animation_list_, 4},
      },
      kEn);

  // Custom texts hold a list of blocks per key. A get without create returns null, a get with
  // create adds an empty list, and a second get returns that same list.
  EXPECT_EQ(w.GetCustomTextData(kEn, false), nullptr);
  EXPECT_TRUE(w.GetCustomTextData(kEn, true)->empty());
  EXPECT_EQ(w.GetCustomTextData(kEn, true), w.GetCustomTextData(kEn, false));
  w.DelCustomTextData(kEn);
  EXPECT_EQ(w.GetCustomTextData(kEn, false), nullptr);
  // Deleting the only timer key removes the timer pushed under it as well, leaving the map empty.
  w.GetTimerData(kDe, true)->push_back(std::make_unique<Timer>());
  w.DelTimerData(kDe);
  EXPECT_TRUE(w.timers_.empty());
}

TEST(PmWindowTest, NameLists) {
  PmWindow w;
  w.GetBgImgData(3, true);
  w.GetBtnImgData(1, true);
  w.button_text_.GetTextData(2, true);
  w.button_text_.GetPosData(1, true);
  w.GetClsHintData(4, true);
  w.GetClsImgData(5, true);
  w.GetTimerData(6, true);
  w.GetCustomTextData(7, true);
  w.GetTurntablePosData(8, true);
  w.GetBgAnimationListData(9, true);

  NameList names = {u"2"};
  // Keys are reported as decimal text and appended to the caller's list, which is not cleared
  // first.
  w.GetBtnNameList(names);
  EXPECT_EQ(names, (NameList{u"2", u"1"}));
  names.clear();
  // The close names come out as 5 before 4, so the order follows the lists searched, not the key
  // value.
  w.GetClsNameList(names);
  EXPECT_EQ(names, (NameList{u"5", u"4"}));
  names.clear();
  // These five calls append into one list, and the result {8, 9, 6, 7, 3} follows the call order.
  w.GetTurntabNameList(names);
  w.GetBgAnimationList(names);
  w.GetTimerNameList(names);
  w.GetCustomTextNameList(names);
  w.GetBgNameList(names);
  EXPECT_EQ(names, (NameList{u"8", u"9", u"6", u"7", u"3"}));
}

// Everything that is written out is copied, but the target keeps its own node_flag_: 0 stays 0
// even though the source holds 42.
TEST(PmWindowTest, AssignCopiesEverythingButTheFlag) {
  auto source = ParseFromBytes<PmWindow>(Bytes(FullPmWindow()));
  source->node_flag_ = 42;
  PmWindow copy;
  copy.Assign(*source);
  EXPECT_EQ(copy.node_flag_, 0);
  EXPECT_EQ(SavedBytes(copy), SavedBytes(*source));
  // Deep copies: the source can change without touching the copy.
  (*source->GetTimerData(kEn, false))[0]->font_.GetFontSizeData(kEn, false)->data[0] = 99;
  (*source->GetCustomTextData(kEn, false))[0]->GetTextData(0, false)->data.clear();
  // The source's font size and text data were altered above, yet the copy still writes the
  // original fixture bytes, so nested blocks were copied rather than shared.
  EXPECT_EQ(SavedBytes(copy), Bytes(FullPmWindow()));

  // Assigning twice appends: items land in the lists under the same key.
  copy.Assign(copy);
  // Assigning a window to itself appends a copy of each list onto itself. The two custom texts,
  // two timers and two background image entries each become four.
  EXPECT_EQ(copy.GetCustomTextData(kEn, false)->size(), 4u);
  EXPECT_EQ(copy.GetTimerData(kEn, false)->size(), 4u);
  EXPECT_EQ(copy.background_image_list_.size(), 4u);
}

// Each per-section Assign copies the entries under kEn to kFr. Afterwards every affected list
// holds a kFr entry whose data equals kEn's.
TEST(PmWindowTest, AssignBetweenFlags) {
  auto w = ParseFromBytes<PmWindow>(Bytes(FullPmWindow()));
  const uint32_t kFr = MakeFlag(2, 255, 255, 0);
  struct Case {
    void (PmWindow::*assign)(uint32_t, uint32_t);
    std::vector<KeyedBlockList PmWindow::*> lists;
  } cases[] = {
      {&PmWindow::AssignBtnImg, {&PmWindow::button_image_list_}},
      {&PmWindow::AssignDownNum, {&PmWindow::download_numbers_}},
      {&PmWindow::AssignClsBtn, {&PmWindow::close_image_list_, &PmWindow::close_position_list_}},
      {&PmWindow::AssignAnimationData,
       {&PmWindow::background_animation_list_, &PmWindow::turntable_list_, &PmWindow::turn_order_list_,
        &PmWindow::turntable_pos_list_}},
  };
  for (const auto& c : cases) {
    ((*w).*c.assign)(kEn, kFr);
    for (auto list : c.lists) {
      EXPECT_EQ(ConfigPart::GetDataBase((*w).*list, kFr)->data, ConfigPart::GetDataBase((*w).*list, kEn)->data);
    }
  }
  EXPECT_EQ(w->GetClsHintData(kFr, false), nullptr) << "close hints are not part of the close button copy";
  // None of these copies touch background images, so kFr has none.
  EXPECT_EQ(w->GetBgImgData(kFr, false), nullptr);

  // Copying kDe's one text into kEn appends to kEn's two texts instead of replacing them, giving
  // three with the copied text last.
  w->AssignCustomText(kDe, kEn);
  ASSERT_EQ(w->GetCustomTextData(kEn, false)->size(), 3u);
  EXPECT_EQ(TextOf(*(*w->GetCustomTextData(kEn, false))[2]), u"erste");
  w->AssignCustomText(kFr, kEn);  // nothing under kFr
  EXPECT_EQ(w->GetCustomTextData(kEn, false)->size(), 3u);
  EXPECT_EQ(w->GetCustomTextData(kFr, false), nullptr);

  // Timers: settings, the flag, and the font's size, name, colour and bold
  // entries of the source flag placed under the new flag.
  w->AssignTimerData(kEn, kFr);
  // Both kEn timers reach kFr, and the second one is checked. The text and position lists of its
  // font are not carried over.
  const auto* timers = w->GetTimerData(kFr, false);
  ASSERT_EQ(timers->size(), 2u);
  const Timer& moved = *(*timers)[1];
  EXPECT_EQ(moved.GetTImerTime(), 60);
  EXPECT_EQ(moved.font_flag_, static_cast<int32_t>(kFr));
  EXPECT_EQ(moved.font_.font_size_list_.size(), 1u);
  EXPECT_EQ(moved.font_.font_size_list_[0].flag, kFr);
  EXPECT_EQ(moved.font_.font_size_list_[0].data[0], 12);
  EXPECT_NE(moved.font_.font_name_list_.Find(kFr), nullptr);
  EXPECT_NE(moved.font_.font_color_list_.Find(kFr), nullptr);
  EXPECT_NE(moved.font_.font_bold_list_.Find(kFr), nullptr);
  EXPECT_TRUE(moved.font_.text_list_.empty());
  EXPECT_TRUE(moved.font_.position_list_.empty());
}

// An icon item is a 20-byte block. Reading a field of a missing item gives 65535 and creates
// nothing, while a setter creates the item with its unset fields at 0xFFFF and then stores the
// value.
TEST(IconTest, FieldsOfMissingItemsAreUnsetAndSettersCreateThem) {
  IconBlock icons;
  const uint32_t f = kEn;
  EXPECT_EQ(icons.GetLeft(f, 0), 65535);
  EXPECT_EQ(icons.GetIcon(f, 0, false), nullptr);
  EXPECT_EQ(icons.GetIcons(f), nullptr) << "a failed lookup adds no key";
  icons.SetLeft(12, f, 0);
  EXPECT_EQ(icons.GetCountFromFlag(f), 1);
  EXPECT_EQ(icons.GetLeft(f, 0), 12);
  EXPECT_EQ(icons.GetTop(f, 0), 65535);
  EXPECT_EQ(icons.GetIcon(f, 0, false)->len(), 20u);

  icons.SetWidth(0x12345, f, 0);  // the low 16 bits
  icons.SetHeight(-1, f, 0);
  icons.SetImageIndex(7, f, 0);
  // 0x12345 keeps only its low 16 bits, 0x2345, and -1 is stored as 0xFFFF, which reads back as
  // 65535, the same value as an unset field.
  EXPECT_EQ(icons.GetWidth(f, 0), 0x2345);
  EXPECT_EQ(icons.GetHeight(f, 0), 65535);
  EXPECT_EQ(icons.GetImageIndex(f, 0), 7);
  // The bytes show little-endian 16-bit fields in the order image index, left, top, width, height.
  // The top field and the last ten bytes remain 0xFF.
  EXPECT_EQ(icons.GetIcon(f, 0, false)->data,
            (std::vector<uint8_t>{7,    0,    12,   0,    0xFF, 0xFF, 0x45, 0x23, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  // A missing position appends at the end, whatever the index asked for.
  icons.SetTop(5, f, 9);
  EXPECT_EQ(icons.GetCountFromFlag(f), 2);
  EXPECT_EQ(icons.GetTop(f, 1), 5);

  // An item read shorter than a field still takes the value set.
  icons.GetIcons(f)->push_back(std::make_unique<Block>(2, 0));
  icons.SetTop(6, f, 2);
  EXPECT_EQ(icons.GetTop(f, 2), 6);
}

// DelIcon with an index past the end or a flag that is not present changes nothing. A valid index
// removes that item and shifts the later ones down, so left 2 moves from index 2 to index 1.
TEST(IconTest, DeleteAndCopy) {
  IconBlock icons;
  for (int i = 0; i < 3; ++i) icons.SetLeft(i, kEn, i);
  icons.DelIcon(kEn, 5);
  icons.DelIcon(kDe, 0);
  EXPECT_EQ(icons.GetCountFromFlag(kEn), 3);
  icons.DelIcon(kEn, 1);
  EXPECT_EQ(icons.GetCountFromFlag(kEn), 2);
  EXPECT_EQ(icons.GetLeft(kEn, 1), 2);

  icons.SetLeft(40, kDe, 0);
  // AssignTo replaces what kDe held with copies of kEn's items: the kDe item with left 40 is gone
  // and the count becomes 2.
  icons.AssignTo(kEn, kDe);
  EXPECT_EQ(icons.GetCountFromFlag(kDe), 2);
  EXPECT_EQ(icons.GetLeft(kDe, 0), 0);
  EXPECT_EQ(icons.GetLeft(kDe, 1), 2);

  IconBlock copy;
  copy.Assign(icons);
  EXPECT_EQ(SavedBytes(copy), SavedBytes(icons));
  icons.SetLeft(77, kEn, 0);
  // Changing the original afterwards leaves the copy's value at 0, so Assign made independent
  // items.
  EXPECT_EQ(copy.GetLeft(kEn, 0), 0);

  // An index of -1 removes the whole kEn key, so GetIcons returns null and the count drops to 0.
  copy.DelIcon(kEn, -1);
  EXPECT_EQ(copy.GetIcons(kEn), nullptr);
  EXPECT_EQ(copy.GetCountFromFlag(kEn), 0);
}

// A new timer writes 1 + 1 + 2 + 32 + 12 + 4 = 52 bytes: 0xFF, then zeros.
TEST(TimerTest, NewTimerPositionsAndCopy) {
  Timer timer;
  const auto fresh = ByteBuilder().U8(0xFF).U8(0).U16(0).Fill(32, 0).Fill(12, 0).U32(0).bytes();
  EXPECT_EQ(SavedBytes(timer), fresh);

  // Three x,y pairs are stored as little-endian 16-bit values, with 0x10005 cut to 5 and -1 to
  // 0xFFFF. The return value is the pair count, 3, and the byte after the pairs stays 0.
  EXPECT_EQ(timer.WritePositionData({{{1, 2}, {3, 4}, {0x10005, -1}}}), 3);
  EXPECT_EQ(std::vector<uint8_t>(timer.positions_.begin(), timer.positions_.begin() + 13),
            (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0xFF, 0xFF, 0}));
  int32_t v[6] = {};
  // ShowPositionData reads the three pairs back as unsigned 16-bit values, so the stored -1 comes
  // out as 65535.
  timer.ShowPositionData(v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 65535}));

  timer.SetTimerType(3);
  timer.SetTimerTime(90);
  timer.close_code_ = 1;
  timer.font_flag_ = 8;
  timer.font_.GetTextData(8, true);
  // Assign carries the type, time, close code and positions. font_flag_ and the font's text list
  // stay at the new timer's defaults.
  Timer copy;
  copy.Assign(timer);
  EXPECT_EQ(copy.GetTimerType(), 3);
  EXPECT_EQ(copy.GetTImerTime(), 90);
  EXPECT_EQ(copy.close_code_, 1);
  EXPECT_EQ(copy.positions_, timer.positions_);
  EXPECT_EQ(copy.font_flag_, 0);
  EXPECT_TRUE(copy.font_.text_list_.empty());
}

}  // namespace
}  // namespace zvxpp
