#include <gtest/gtest.h>

#include "container/hd_window.h"
#include "support/block_io.h"
#include "support/config_builder.h"
#include "support/entry_access_check.h"
#include "support/sample_blocks.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;
using testing::FullHdWindow;
using testing::HdWindowFixture;
using testing::ParseFromBytes;
using testing::SavedBytes;
using testing::TextBlockFixture;

std::vector<uint8_t> Bytes(const HdWindowFixture& fixture) {
  ByteBuilder out;
  testing::WriteHdWindow(out, fixture);
  return out.bytes();
}

const uint32_t kEn = MakeFlag(0, 255, 255, 0);
const uint32_t kDe = MakeFlag(1, 255, 255, 0);
const uint32_t kAny3 = 0xFFFFFF;  // three-byte key of text block entries

TEST(HdWindowTest, EmptyWindowTakes70Bytes) {
  // Five list counts, two font list counts, BtnFont (12), EnterFont (14),
  // two list counts, BtnCloseFont (12), one list count, DescCloseFont (14).
  const auto empty = ByteBuilder()
                         .Fill(10, 0)
                         .Fill(2, 0)
                         .Fill(12, 0)
                         .Fill(14, 0)
                         .Fill(4, 0)
                         .Fill(12, 0)
                         .Fill(2, 0)
                         .Fill(14, 0)
                         .bytes();
  ASSERT_EQ(empty.size(), 70u);
  EXPECT_EQ(SavedBytes(THdWindow()), empty);
  auto bytes = empty;
  bytes.push_back(0xEE);
  size_t consumed = 0;
  auto w = ParseFromBytes<THdWindow>(bytes, &consumed);
  EXPECT_EQ(consumed, bytes.size() - 1);
  EXPECT_EQ(SavedBytes(*w), empty);
}

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(HdWindowTest, FullWindowParsesIntoItsFields) {
  auto w = ParseFromBytes<THdWindow>(Bytes(FullHdWindow()));

  EXPECT_EQ(w->GetBgImgData(kEn, false)->GetWord(4), 20);
  EXPECT_EQ(w->GetBtnImgData(kDe, false)->GetWord(2), 6);
  EXPECT_EQ(w->GetTitleTextData(kEn, false)->GetUnicodeString(), u"Title");
  EXPECT_EQ(w->GetDescTextData(kEn, false)->len(), 400u);
  EXPECT_EQ(w->GetExtData(kEn, false)->len(), 64u);
  EXPECT_EQ(w->F_TitleFontList.size(), 3u);
  EXPECT_EQ(w->F_DescFontList.size(), 1u);
  EXPECT_FALSE(w->F_BtnFont.HasUnderline());
  EXPECT_EQ(w->F_BtnFont.GetPosData(kAny3, false)->GetWord(1), 30);
  EXPECT_EQ(w->F_EnterFont.GetUnderlineData(kAny3, false)->data[0], 1);
  EXPECT_EQ(w->GetBannerType(kEn, false)->data[0], 2);
  EXPECT_EQ(w->GetBtnCloseImgData(kEn, false)->GetWord(0), 8);
  EXPECT_EQ(w->F_BtnCloseFont.GetTextData(kAny3, false)->GetUnicodeString(), u"Close");
  EXPECT_EQ(w->GetDescCloseTextData(kEn, false)->GetUnicodeString(), u"Never again");
  EXPECT_TRUE(w->F_DescCloseFont.HasUnderline());
}

TEST(HdWindowTest, FontsByFlagAndPosition) {
  auto w = ParseFromBytes<THdWindow>(Bytes(FullHdWindow()));
  TPPCTextInfo info;
  // Two blocks under one key: the first answers.
  EXPECT_TRUE(w->GetTitleFontFromIndex(info, kEn, 0));
  EXPECT_EQ(info.szFontName, u"Arial");
  EXPECT_EQ(info.nFontSize, 14);
  EXPECT_EQ(w->GetTextFromList(w->F_TitleFontList, kEn), &w->F_TitleFontList[0].value);

  // Position 1: size from the second entry, the name list has none there.
  TPPCText::InitTextInfo(info);
  EXPECT_TRUE(w->GetFontFromIndex(info, 0, 0, 3, 4, 0, 1));
  EXPECT_EQ(info.nFontSize, 16);
  EXPECT_EQ(info.szFontName, u"Tahoma");
  EXPECT_FALSE(info.bBold);

  TPPCText::InitTextInfo(info);
  EXPECT_TRUE(w->GetFontFromIndex(info, 4, 1, 3, 4, 7, 0)) << "language 1, fourth part falls back to 0";
  EXPECT_EQ(info.szFontName, u"Verdana");
  EXPECT_TRUE(w->GetFontFromIndex(info, 5, 6, 3, 4, 0, 0)) << "description list, wildcard key";
  EXPECT_EQ(info.szFontName, u"Segoe");
  EXPECT_TRUE(w->GetDescFontFromIndex(info, MakeFlag(255, 255, 255, 0), 0));

  for (int32_t other_type : {-1, 2, 3, 6}) EXPECT_FALSE(w->GetFontFromIndex(info, other_type, 0, 3, 4, 0, 0));
  EXPECT_FALSE(w->GetFontFromIndex(info, 0, 5, 3, 4, 0, 0)) << "no block for language 5";
  EXPECT_FALSE(w->GetFontFromIndex(info, 0, 0, 3, 4, 0, 2)) << "no font at position 2";
  EXPECT_FALSE(w->GetTitleFontFromIndex(info, MakeFlag(7, 7, 7, 7), 0));
  EXPECT_FALSE(w->GetDescFontFromIndex(info, kEn, 0));
}

TEST(HdWindowTest, FontAuthoring) {
  THdWindow w;
  TPPCText* block = w.GetFontFromIndex(w.F_TitleFontList, kEn, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->HasUnderline());
  EXPECT_EQ(w.GetFontFromIndex(w.F_TitleFontList, kEn, 1), block);
  EXPECT_EQ(block->F_FontSizeList.size(), 2u);
  EXPECT_EQ(block->F_FontNameList.size(), 2u);
  EXPECT_EQ(block->F_FontColorList[1].len(), 12u);
  EXPECT_EQ(block->F_FontBoldList.size(), 2u);
  EXPECT_TRUE(block->F_TextList.empty());

  // A block whose size list is shorter than its name list.
  TPPCText::DelDataBaseFromIndex(block->F_FontSizeList, 1);
  EXPECT_TRUE(THdWindow::DelFontFromIndex(w.F_TitleFontList, kEn, 1));
  EXPECT_EQ(block->F_FontSizeList.size(), 1u);
  EXPECT_EQ(block->F_FontNameList.size(), 1u);
  EXPECT_EQ(block->F_FontColorList.size(), 1u);
  EXPECT_EQ(block->F_FontBoldList.size(), 1u);
  EXPECT_FALSE(THdWindow::DelFontFromIndex(w.F_TitleFontList, kEn, 1)) << "nothing left at position 1";
  EXPECT_FALSE(THdWindow::DelFontFromIndex(w.F_DescFontList, kEn, 0)) << "no block";

  w.GetFontFromIndex(w.F_TitleFontList, kDe, 0);
  THdWindow::DelFontData(w.F_TitleFontList, kEn);
  EXPECT_EQ(THdWindow::GetTextFromList(w.F_TitleFontList, kEn), nullptr);
  EXPECT_NE(THdWindow::GetTextFromList(w.F_TitleFontList, kDe), nullptr);
}

TEST(HdWindowTest, EntryAccessByFlagCreatesWithTheListsLength) {
  THdWindow w;
  testing::ExpectEntryAccess<THdWindow>(
      w,
      {
          {&THdWindow::GetBgImgData, &THdWindow::DelBgImgData, &THdWindow::F_BgImgList, 6},
          {&THdWindow::GetBtnImgData, &THdWindow::DelBtnImgData, &THdWindow::F_BtnImgList, 6},
          {&THdWindow::GetTitleTextData, &THdWindow::DelTitleTextData, &THdWindow::F_TitleTextList, 0},
          {&THdWindow::GetDescTextData, &THdWindow::DelDescTextData, &THdWindow::F_DescTextList, 0},
          {&THdWindow::GetBtnTextData, &THdWindow::DelBtnTextData, &THdWindow::F_BtnTextList, 0},
          {&THdWindow::GetExtData, &THdWindow::DelExtData, &THdWindow::F_BtnTextList, 64},
          {&THdWindow::GetBannerType, &THdWindow::DelBannerType, &THdWindow::F_BannerType, 1},
          {&THdWindow::GetBtnCloseImgData, &THdWindow::DelBtnCloseImgData, &THdWindow::F_BtnCloseImgList, 6},
          {&THdWindow::GetDescCloseTextData, &THdWindow::DelDescCloseTextData, &THdWindow::F_DescCloseTextList, 0},
      },
      kEn);
}

TEST(HdWindowTest, BannerListGathersEveryFlagInStepOrder) {
  THdWindow w;
  w.F_DescCloseFont.GetUnderlineData(13, true);
  w.GetDescCloseTextData(12, true);
  w.F_BtnCloseFont.GetTextData(11, true);
  w.GetBtnCloseImgData(10, true);
  w.GetBannerType(9, true);
  w.F_EnterFont.GetPosData(8, true);
  w.F_BtnFont.GetFontSizeData(7, true);
  w.GetFontFromIndex(w.F_DescFontList, 6, 0);
  w.GetFontFromIndex(w.F_TitleFontList, 5, 0);
  w.GetBtnTextData(4, true);
  w.GetDescTextData(3, true);
  w.GetTitleTextData(2, true);
  w.GetBtnImgData(1, true);
  w.GetBgImgData(0, true);
  w.GetBgImgData(13, true);
  NameList names;
  w.GetBannerList(names);
  EXPECT_EQ(names, (NameList{u"0", u"13", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"}));
  names.clear();
  w.GetBtnTextNameList(names);
  w.GetTitleTextNameList(names);
  EXPECT_EQ(names, (NameList{u"4", u"2"}));
}

TEST(HdWindowTest, AssignCopiesEverythingButTheFlag) {
  auto source = ParseFromBytes<THdWindow>(Bytes(FullHdWindow()));
  source->Fn_Flag = 42;
  THdWindow copy;
  copy.Assign(*source);
  EXPECT_EQ(copy.Fn_Flag, 0);
  EXPECT_EQ(SavedBytes(copy), SavedBytes(*source));
  source->F_TitleFontList[0].value.F_FontSizeList[0].data[0] = 1;
  EXPECT_EQ(SavedBytes(copy), Bytes(FullHdWindow())) << "deep copies";

  // Font blocks keep an underline list when the source block has one.
  THdWindow with_underline;
  with_underline.F_TitleFontList.Append(std::make_unique<FlagGroup<TPPCText>>(kEn, true));
  THdWindow target;
  target.Assign(with_underline);
  EXPECT_TRUE(target.F_TitleFontList[0].value.HasUnderline());
}

TEST(HdWindowTest, AssignToCopiesBetweenFlagsButNotTheBannerType) {
  auto w = ParseFromBytes<THdWindow>(Bytes(FullHdWindow()));
  const uint32_t kFr = MakeFlag(2, 255, 255, 0);
  w->AssignTo(kEn, kFr);
  for (auto list :
       {&THdWindow::F_BgImgList, &THdWindow::F_BtnImgList, &THdWindow::F_TitleTextList, &THdWindow::F_DescTextList,
        &THdWindow::F_BtnTextList, &THdWindow::F_BtnCloseImgList, &THdWindow::F_DescCloseTextList}) {
    ASSERT_NE(TPPCBase::GetDataBase((*w).*list, kFr), nullptr);
    EXPECT_EQ(TPPCBase::GetDataBase((*w).*list, kFr)->data, TPPCBase::GetDataBase((*w).*list, kEn)->data);
  }
  EXPECT_EQ(w->GetBannerType(kFr, false), nullptr);
  TPPCTextInfo info;
  EXPECT_TRUE(w->GetTitleFontFromIndex(info, kFr, 1));
  EXPECT_EQ(info.nFontSize, 16) << "a copy of the first block under the source flag";
  EXPECT_EQ(w->F_TitleFontList.size(), 4u);
  EXPECT_EQ(w->GetTextFromList(w->F_DescFontList, kFr), nullptr);

  // The text blocks copy their own entries between the flags.
  w->F_BtnFont.GetTextData(kEn, true)->ToUnicodeBytes(u"en", kEn);
  w->AssignTo(kEn, kDe);
  EXPECT_EQ(w->F_BtnFont.GetTextData(kDe, false)->GetUnicodeString(), u"en");
  EXPECT_EQ(w->GetBtnImgData(kDe, false)->GetWord(0), 2) << "an existing entry is overwritten";
}

}  // namespace
}  // namespace zvxpp
