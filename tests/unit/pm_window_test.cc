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

std::vector<uint8_t> Bytes(const PmWindowFixture& fixture, bool with_timers = true) {
  ByteBuilder out;
  testing::WritePmWindow(out, fixture, with_timers);
  return out.bytes();
}

const uint32_t kEn = MakeFlag(0, 255, 255, 0);
const uint32_t kDe = MakeFlag(1, 255, 255, 0);

std::u16string TextOf(const TPPCText& block) {
  TPPCTextInfo info;
  block.GetTextInfoFromIndex(info, 0);
  return info.szText;
}

TEST(PmWindowTest, EmptyWindowTakes26BytesAnd24InTheEarlierRevision) {
  // Background count, five presence bytes, custom-text count, icon key count,
  // the empty extra text block, timer count, turntable presence byte.
  const auto current = ByteBuilder().U16(0).Fill(5, 0).U16(0).U16(0).Fill(12, 0).U16(0).U8(0).bytes();
  const auto earlier = ByteBuilder().U16(0).Fill(5, 0).U16(0).U16(0).Fill(12, 0).U8(0).bytes();
  ASSERT_EQ(current.size(), 26u);
  ASSERT_EQ(earlier.size(), 24u);
  EXPECT_EQ(SavedBytes(TPPCWindow()), current);

  for (bool is_earlier : {false, true}) {
    auto bytes = is_earlier ? earlier : current;
    bytes.push_back(0xEE);
    size_t consumed = 0;
    auto window = ParseFromBytes<TPPCWindow>(bytes, &consumed,
                                             is_earlier ? FormatRevision::kEarlier : FormatRevision::kCurrent);
    EXPECT_EQ(consumed, bytes.size() - 1) << (is_earlier ? "earlier" : "current") << " revision";
    EXPECT_EQ(SavedBytes(*window), current) << "the writer produces the current revision";
  }
}

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(PmWindowTest, FullWindowParsesIntoItsFields) {
  auto w = ParseFromBytes<TPPCWindow>(Bytes(FullPmWindow()));

  EXPECT_EQ(w->GetBgImgData(kDe, false)->GetWord(0), 4);
  EXPECT_EQ(w->GetBtnImgData(kEn, false)->GetWord(4), 7);
  EXPECT_EQ(TextOf(w->F_BtnText), u"Buy now");
  EXPECT_FALSE(w->F_BtnText.HasUnderline());
  EXPECT_EQ(w->GetDownNumData(kEn, false)->len(), 32u);
  EXPECT_EQ(w->FBuyText.UnderlineList()->size(), 1u);
  EXPECT_EQ(w->GetClsPosData(kEn, false)->GetWord(0), 100);
  EXPECT_EQ(w->GetClsHintData(kEn, false)->len(), 300u);
  EXPECT_EQ(TextOf(w->FClsText), u"Close");
  EXPECT_EQ(TextOf(w->F_TitleText), u"Title");
  ASSERT_EQ(w->GetCustomTextData(kEn, false)->size(), 2u);
  EXPECT_EQ(TextOf(*(*w->GetCustomTextData(kEn, false))[1]), u"second");
  EXPECT_EQ(TextOf(*(*w->GetCustomTextData(kDe, false))[0]), u"erste");
  EXPECT_EQ(w->F_Icons.GetCountFromFlag(kEn), 2);
  EXPECT_EQ(w->F_Icons.GetLeft(kEn, 1), 12);
  EXPECT_EQ(w->F_Icons.GetHeight(kEn, 1), 15);
  EXPECT_EQ(w->F_Icons.GetLeft(kEn, 0), 65535);
  EXPECT_NE(w->F_Icons.GetIcons(kDe), nullptr) << "an icon key without items is kept";
  EXPECT_EQ(TextOf(w->F_ExtraData), u"extra");
  const auto* timers = w->GetTimerData(kEn, false);
  ASSERT_EQ(timers->size(), 2u);
  EXPECT_EQ((*timers)[0]->GetTimerType(), 2);
  EXPECT_EQ((*timers)[0]->Fn_OnClose, 1);
  EXPECT_EQ((*timers)[0]->GetTImerTime(), 600);
  EXPECT_EQ((*timers)[1]->GetTImerTime(), 60);
  EXPECT_EQ((*timers)[1]->F_nFlag, static_cast<int32_t>(kEn));
  EXPECT_EQ((*timers)[1]->F_Font.GetFontSizeData(kEn, false)->data[0], 12);
  EXPECT_EQ(w->F_IsTurntable, 1);
  EXPECT_EQ(w->GetBgAnimationListData(kEn, false)->data, (std::vector<uint8_t>{4, 4, 4, 4}));
  EXPECT_EQ(w->GetTurntablePosData(kEn, false)->len(), 24u);
}

TEST(PmWindowTest, EarlierRevisionHasNoTimerSection) {
  PmWindowFixture fixture = FullPmWindow();
  const auto input = Bytes(fixture, /*with_timers=*/false);
  size_t consumed = 0;
  auto w = ParseFromBytes<TPPCWindow>(input, &consumed, FormatRevision::kEarlier);
  EXPECT_EQ(consumed, input.size());
  EXPECT_TRUE(w->F_Timers.empty());
  EXPECT_EQ(w->F_IsTurntable, 1) << "the turntable byte follows the extra data";
  EXPECT_EQ(w->GetTurntabImgData(kEn, false)->len(), 12u);
  fixture.timers.clear();
  EXPECT_EQ(SavedBytes(*w), Bytes(fixture));
}

TEST(PmWindowTest, TheRevisionComesFromTheStreamNotFromTheProcessWideFlag) {
  const bool saved = IsEarlierRevision();
  SetEarlierRevision(true);
  const auto bytes = Bytes(FullPmWindow());
  size_t consumed = 0;
  auto w = ParseFromBytes<TPPCWindow>(bytes, &consumed);
  SetEarlierRevision(saved);
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_EQ(w->GetTimerData(kEn, false)->size(), 2u);
}

// Each presence byte with a value other than 1 hides its section: nothing is
// read for it, the next field follows at once, and the value is written back.
TEST(PmWindowTest, PresenceBytesAnnounceTheirSectionOnlyWhenExactlyOne) {
  struct Case {
    const char* name;
    uint8_t PmWindowFixture::*presence;
    std::function<bool(const TPPCWindow&)> section_empty;
  } cases[] = {
      {"button", &PmWindowFixture::is_btn,
       [](const TPPCWindow& w) {
         return w.F_BtnImgList.empty() && w.F_BtnText.F_TextList.empty() && w.F_DownNums.empty();
       }},
      {"purchase", &PmWindowFixture::is_buy, [](const TPPCWindow& w) { return w.FBuyText.F_TextList.empty(); }},
      {"close button", &PmWindowFixture::is_cls,
       [](const TPPCWindow& w) { return w.F_ClsImgList.empty() && w.F_ClsPosList.empty() && w.F_ClsHintList.empty(); }},
      {"close caption", &PmWindowFixture::is_cls_char,
       [](const TPPCWindow& w) { return w.FClsText.F_TextList.empty(); }},
      {"title", &PmWindowFixture::is_title, [](const TPPCWindow& w) { return w.F_TitleText.F_TextList.empty(); }},
      {"turntable", &PmWindowFixture::is_turntable,
       [](const TPPCWindow& w) { return w.F_IsTurnOrsequeList.empty() && w.F_BgAnimationList.empty(); }},
  };
  for (const auto& c : cases) {
    for (uint8_t value : {uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(value));
      PmWindowFixture fixture = FullPmWindow();
      fixture.*c.presence = value;
      const auto bytes = Bytes(fixture);
      size_t consumed = 0;
      auto w = ParseFromBytes<TPPCWindow>(bytes, &consumed);
      EXPECT_EQ(consumed, bytes.size());
      EXPECT_TRUE(c.section_empty(*w));
      EXPECT_EQ(TextOf(w->F_ExtraData), u"extra") << "later sections are read in place";
      EXPECT_EQ(SavedBytes(*w), bytes);
    }
  }
}

TEST(PmWindowTest, KeysWithoutItemsAreNotKept) {
  PmWindowFixture fixture = FullPmWindow();
  fixture.custom_texts.insert(fixture.custom_texts.begin(), {kDe, {}});  // shadows the later kDe key
  fixture.timers.insert(fixture.timers.begin(), {kDe, {}});
  const auto input = Bytes(fixture);
  size_t consumed = 0;
  auto w = ParseFromBytes<TPPCWindow>(input, &consumed);
  EXPECT_EQ(consumed, input.size());
  ASSERT_NE(w->GetCustomTextData(kDe, false), nullptr);
  EXPECT_EQ(w->GetCustomTextData(kDe, false)->size(), 1u);
  EXPECT_EQ(w->GetTimerData(kDe, false), nullptr);
  EXPECT_EQ(SavedBytes(*w), Bytes(FullPmWindow()));
}

// Truncations of a full window: BlockTableTest.EveryTruncationReadsCleanly.
TEST(PmWindowTest, OverstatedCountsReadWithoutError) {
  // 65,535 custom-text keys stated, one key of 255 items started: what the
  // data cannot supply is not materialised.
  const auto bytes = ByteBuilder().U16(0).Fill(5, 0).U16(0xFFFF).U32(kEn).U8(255).U16(1).bytes();
  auto w = ParseFromBytes<TPPCWindow>(bytes);
  ASSERT_EQ(w->F_CustomTextList.size(), 1u);
  EXPECT_EQ(w->GetCustomTextData(kEn, false)->size(), 1u);
}

TEST(PmWindowTest, EntryAccessByFlagCreatesWithTheListsLength) {
  TPPCWindow w;
  testing::ExpectEntryAccess<TPPCWindow>(
      w,
      {
          {&TPPCWindow::GetBgImgData, &TPPCWindow::DelBgImgData, &TPPCWindow::F_BgImgList, 2},
          {&TPPCWindow::GetBtnImgData, &TPPCWindow::DelBtnImgData, &TPPCWindow::F_BtnImgList, 6},
          {&TPPCWindow::GetDownNumData, &TPPCWindow::DelDownNumData, &TPPCWindow::F_DownNums, 32},
          {&TPPCWindow::GetClsImgData, &TPPCWindow::DelClsImgData, &TPPCWindow::F_ClsImgList, 6},
          {&TPPCWindow::GetClsPosData, &TPPCWindow::DelClsPosData, &TPPCWindow::F_ClsPosList, 7},
          {&TPPCWindow::GetClsHintData, &TPPCWindow::DelClsHintData, &TPPCWindow::F_ClsHintList, 0},
          {&TPPCWindow::GetIsTurnOrsequeData, &TPPCWindow::DelIsTurnOrsequeData, &TPPCWindow::F_IsTurnOrsequeList, 7},
          {&TPPCWindow::GetTurntabImgData, &TPPCWindow::DelTurntableData, &TPPCWindow::F_TurntableList, 12},
          {&TPPCWindow::GetTurntablePosData, &TPPCWindow::DelTurntablePosData, &TPPCWindow::F_TurntablePosList, 24},
          {&TPPCWindow::GetBgAnimationListData, &TPPCWindow::DelBgAnimationData, &TPPCWindow::F_BgAnimationList, 4},
      },
      kEn);

  EXPECT_EQ(w.GetCustomTextData(kEn, false), nullptr);
  EXPECT_TRUE(w.GetCustomTextData(kEn, true)->empty());
  EXPECT_EQ(w.GetCustomTextData(kEn, true), w.GetCustomTextData(kEn, false));
  w.DelCustomTextData(kEn);
  EXPECT_EQ(w.GetCustomTextData(kEn, false), nullptr);
  w.GetTimerData(kDe, true)->push_back(std::make_unique<TPPCTimer>());
  w.DelTimerData(kDe);
  EXPECT_TRUE(w.F_Timers.empty());
}

TEST(PmWindowTest, NameLists) {
  TPPCWindow w;
  w.GetBgImgData(3, true);
  w.GetBtnImgData(1, true);
  w.F_BtnText.GetTextData(2, true);
  w.F_BtnText.GetPosData(1, true);
  w.GetClsHintData(4, true);
  w.GetClsImgData(5, true);
  w.GetTimerData(6, true);
  w.GetCustomTextData(7, true);
  w.GetTurntablePosData(8, true);
  w.GetBgAnimationListData(9, true);

  NameList names = {u"2"};
  w.GetBtnNameList(names);
  EXPECT_EQ(names, (NameList{u"2", u"1"}));
  names.clear();
  w.GetClsNameList(names);
  EXPECT_EQ(names, (NameList{u"5", u"4"}));
  names.clear();
  w.GetTurntabNameList(names);
  w.GetBgAnimationList(names);
  w.GetTimerNameList(names);
  w.GetCustomTextNameList(names);
  w.GetBgNameList(names);
  EXPECT_EQ(names, (NameList{u"8", u"9", u"6", u"7", u"3"}));
}

TEST(PmWindowTest, AssignCopiesEverythingButTheFlag) {
  auto source = ParseFromBytes<TPPCWindow>(Bytes(FullPmWindow()));
  source->Fn_Flag = 42;
  TPPCWindow copy;
  copy.Assign(*source);
  EXPECT_EQ(copy.Fn_Flag, 0);
  EXPECT_EQ(SavedBytes(copy), SavedBytes(*source));
  // Deep copies: the source can change without touching the copy.
  (*source->GetTimerData(kEn, false))[0]->F_Font.GetFontSizeData(kEn, false)->data[0] = 99;
  (*source->GetCustomTextData(kEn, false))[0]->GetTextData(0, false)->data.clear();
  EXPECT_EQ(SavedBytes(copy), Bytes(FullPmWindow()));

  // Assigning twice appends: items land in the lists under the same key.
  copy.Assign(copy);
  EXPECT_EQ(copy.GetCustomTextData(kEn, false)->size(), 4u);
  EXPECT_EQ(copy.GetTimerData(kEn, false)->size(), 4u);
  EXPECT_EQ(copy.F_BgImgList.size(), 4u);
}

TEST(PmWindowTest, AssignBetweenFlags) {
  auto w = ParseFromBytes<TPPCWindow>(Bytes(FullPmWindow()));
  const uint32_t kFr = MakeFlag(2, 255, 255, 0);
  struct Case {
    void (TPPCWindow::*assign)(uint32_t, uint32_t);
    std::vector<KeyedBlockList TPPCWindow::*> lists;
  } cases[] = {
      {&TPPCWindow::AssignBtnImg, {&TPPCWindow::F_BtnImgList}},
      {&TPPCWindow::AssignDownNum, {&TPPCWindow::F_DownNums}},
      {&TPPCWindow::AssignClsBtn, {&TPPCWindow::F_ClsImgList, &TPPCWindow::F_ClsPosList}},
      {&TPPCWindow::AssignAnimationData,
       {&TPPCWindow::F_BgAnimationList, &TPPCWindow::F_TurntableList, &TPPCWindow::F_IsTurnOrsequeList,
        &TPPCWindow::F_TurntablePosList}},
  };
  for (const auto& c : cases) {
    ((*w).*c.assign)(kEn, kFr);
    for (auto list : c.lists) {
      EXPECT_EQ(TPPCBase::GetDataBase((*w).*list, kFr)->data, TPPCBase::GetDataBase((*w).*list, kEn)->data);
    }
  }
  EXPECT_EQ(w->GetClsHintData(kFr, false), nullptr) << "close hints are not part of the close button copy";
  EXPECT_EQ(w->GetBgImgData(kFr, false), nullptr);

  w->AssignCustomText(kDe, kEn);
  ASSERT_EQ(w->GetCustomTextData(kEn, false)->size(), 3u);
  EXPECT_EQ(TextOf(*(*w->GetCustomTextData(kEn, false))[2]), u"erste");
  w->AssignCustomText(kFr, kEn);  // nothing under kFr
  EXPECT_EQ(w->GetCustomTextData(kEn, false)->size(), 3u);
  EXPECT_EQ(w->GetCustomTextData(kFr, false), nullptr);

  // Timers: settings, the flag, and the font's size, name, colour and bold
  // entries of the source flag placed under the new flag.
  w->AssignTimerData(kEn, kFr);
  const auto* timers = w->GetTimerData(kFr, false);
  ASSERT_EQ(timers->size(), 2u);
  const TPPCTimer& moved = *(*timers)[1];
  EXPECT_EQ(moved.GetTImerTime(), 60);
  EXPECT_EQ(moved.F_nFlag, static_cast<int32_t>(kFr));
  EXPECT_EQ(moved.F_Font.F_FontSizeList.size(), 1u);
  EXPECT_EQ(moved.F_Font.F_FontSizeList[0].flag, kFr);
  EXPECT_EQ(moved.F_Font.F_FontSizeList[0].data[0], 12);
  EXPECT_NE(moved.F_Font.F_FontNameList.Find(kFr), nullptr);
  EXPECT_NE(moved.F_Font.F_FontColorList.Find(kFr), nullptr);
  EXPECT_NE(moved.F_Font.F_FontBoldList.Find(kFr), nullptr);
  EXPECT_TRUE(moved.F_Font.F_TextList.empty());
  EXPECT_TRUE(moved.F_Font.F_PosList.empty());
}

TEST(IconTest, FieldsOfMissingItemsAreUnsetAndSettersCreateThem) {
  TPPCIcon icons;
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
  EXPECT_EQ(icons.GetWidth(f, 0), 0x2345);
  EXPECT_EQ(icons.GetHeight(f, 0), 65535);
  EXPECT_EQ(icons.GetImageIndex(f, 0), 7);
  EXPECT_EQ(icons.GetIcon(f, 0, false)->data,
            (std::vector<uint8_t>{7,    0,    12,   0,    0xFF, 0xFF, 0x45, 0x23, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  // A missing position appends at the end, whatever the index asked for.
  icons.SetTop(5, f, 9);
  EXPECT_EQ(icons.GetCountFromFlag(f), 2);
  EXPECT_EQ(icons.GetTop(f, 1), 5);

  // An item read shorter than a field still takes the value set.
  icons.GetIcons(f)->push_back(std::make_unique<TPPCDataBase>(2, 0));
  icons.SetTop(6, f, 2);
  EXPECT_EQ(icons.GetTop(f, 2), 6);
}

TEST(IconTest, DeleteAndCopy) {
  TPPCIcon icons;
  for (int i = 0; i < 3; ++i) icons.SetLeft(i, kEn, i);
  icons.DelIcon(kEn, 5);
  icons.DelIcon(kDe, 0);
  EXPECT_EQ(icons.GetCountFromFlag(kEn), 3);
  icons.DelIcon(kEn, 1);
  EXPECT_EQ(icons.GetCountFromFlag(kEn), 2);
  EXPECT_EQ(icons.GetLeft(kEn, 1), 2);

  icons.SetLeft(40, kDe, 0);
  icons.AssignTo(kEn, kDe);
  EXPECT_EQ(icons.GetCountFromFlag(kDe), 2);
  EXPECT_EQ(icons.GetLeft(kDe, 0), 0);
  EXPECT_EQ(icons.GetLeft(kDe, 1), 2);

  TPPCIcon copy;
  copy.Assign(icons);
  EXPECT_EQ(SavedBytes(copy), SavedBytes(icons));
  icons.SetLeft(77, kEn, 0);
  EXPECT_EQ(copy.GetLeft(kEn, 0), 0);

  copy.DelIcon(kEn, -1);
  EXPECT_EQ(copy.GetIcons(kEn), nullptr);
  EXPECT_EQ(copy.GetCountFromFlag(kEn), 0);
}

TEST(TimerTest, NewTimerPositionsAndCopy) {
  TPPCTimer timer;
  const auto fresh = ByteBuilder().U8(0xFF).U8(0).U16(0).Fill(32, 0).Fill(12, 0).U32(0).bytes();
  EXPECT_EQ(SavedBytes(timer), fresh);

  EXPECT_EQ(timer.WritePositionData({{{1, 2}, {3, 4}, {0x10005, -1}}}), 3);
  EXPECT_EQ(std::vector<uint8_t>(timer.F_Extra.begin(), timer.F_Extra.begin() + 13),
            (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0xFF, 0xFF, 0}));
  int32_t v[6] = {};
  timer.ShowPositionData(v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 65535}));

  timer.SetTimerType(3);
  timer.SetTimerTime(90);
  timer.Fn_OnClose = 1;
  timer.F_nFlag = 8;
  timer.F_Font.GetTextData(8, true);
  TPPCTimer copy;
  copy.Assign(timer);
  EXPECT_EQ(copy.GetTimerType(), 3);
  EXPECT_EQ(copy.GetTImerTime(), 90);
  EXPECT_EQ(copy.Fn_OnClose, 1);
  EXPECT_EQ(copy.F_Extra, timer.F_Extra);
  EXPECT_EQ(copy.F_nFlag, 0);
  EXPECT_TRUE(copy.F_Font.F_TextList.empty());
}

}  // namespace
}  // namespace zvxpp
