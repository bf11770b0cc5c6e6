/*
 * Tests HdWindow, a banner window holding per-flag entry lists and TextBlock fonts. A window is
 * parsed from bytes that WriteHdWindow builds from a fixture and saved back with SavedBytes, so
 * layout, parsing and writing are checked against each other. Later tests cover font lookup by
 * type, flag and position, font creation and deletion that keep a block's parallel lists in step,
 * getter and deleter pairs for each entry list, gathering of flag names, and the Assign and
 * AssignTo copies.
 */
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

// Serializes a fixture with the test writer, giving the byte form HdWindow parses.
std::vector<uint8_t> Bytes(const HdWindowFixture& fixture) {
  ByteBuilder out;
  testing::WriteHdWindow(out, fixture);
  return out.bytes();
}

// Four-part keys with first part 0 and 1 and the second and third parts set to 255.
const uint32_t kEn = MakeFlag(0, 255, 255, 0);
const uint32_t kDe = MakeFlag(1, 255, 255, 0);
// The same as MakeFlag(255, 255, 255), used by TextBlock entries that take three-part keys.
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
  // 10 + 2 + 12 + 14 + 4 + 12 + 2 + 14 = 70 bytes with every list empty.
  ASSERT_EQ(empty.size(), 70u);
  EXPECT_EQ(SavedBytes(HdWindow()), empty);
  // The extra byte must not be read: parsing stops after the window's own 70 bytes.
  auto bytes = empty;
  bytes.push_back(0xEE);
  size_t consumed = 0;
  auto w = ParseFromBytes<HdWindow>(bytes, &consumed);
  EXPECT_EQ(consumed, bytes.size() - 1);
  EXPECT_EQ(SavedBytes(*w), empty);
}

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(HdWindowTest, FullWindowParsesIntoItsFields) {
  auto w = ParseFromBytes<HdWindow>(Bytes(FullHdWindow()));

  // GetWord reads a little-endian 16-bit value at the given byte offset of the entry.
  EXPECT_EQ(w->GetBgImgData(kEn, false)->GetWord(4), 20);
  EXPECT_EQ(w->GetBtnImgData(kDe, false)->GetWord(2), 6);
  EXPECT_EQ(w->GetTitleTextData(kEn, false)->GetUnicodeString(), u"Title");
  EXPECT_EQ(w->GetDescTextData(kEn, false)->len(), 400u);
  EXPECT_EQ(w->GetExtData(kEn, false)->len(), 64u);
  EXPECT_EQ(w->title_font_list_.size(), 3u);
  EXPECT_EQ(w->description_font_list_.size(), 1u);
  // The button font was parsed without an underline list, while the entry and description close
  // fonts carry one.
  EXPECT_FALSE(w->button_font_.HasUnderline());
  EXPECT_EQ(w->button_font_.GetPosData(kAny3, false)->GetWord(1), 30);
  EXPECT_EQ(w->entry_font_.GetUnderlineData(kAny3, false)->data[0], 1);
  EXPECT_EQ(w->GetBannerType(kEn, false)->data[0], 2);
  EXPECT_EQ(w->GetBtnCloseImgData(kEn, false)->GetWord(0), 8);
  EXPECT_EQ(w->button_close_font_.GetTextData(kAny3, false)->GetUnicodeString(), u"Close");
  EXPECT_EQ(w->GetDescCloseTextData(kEn, false)->GetUnicodeString(), u"Never again");
  EXPECT_TRUE(w->description_close_font_.HasUnderline());
}

TEST(HdWindowTest, FontsByFlagAndPosition) {
  auto w = ParseFromBytes<HdWindow>(Bytes(FullHdWindow()));
  TextInfo info;
  // Two blocks under one key: the first answers.
  EXPECT_TRUE(w->GetTitleFontFromIndex(info, kEn, 0));
  EXPECT_EQ(info.font_name, u"Arial");
  EXPECT_EQ(info.font_size, 14);
  // GetTextFromList returns the value of the first group with the flag, the same block that
  // answered the lookup above.
  EXPECT_EQ(w->GetTextFromList(w->title_font_list_, kEn), &w->title_font_list_[0].value);

  // Position 1: size from the second entry, the name list has none there.
  TextBlock::InitTextInfo(info);
  EXPECT_TRUE(w->GetFontFromIndex(info, 0, 0, 3, 4, 0, 1));
  EXPECT_EQ(info.font_size, 16);
  EXPECT_EQ(info.font_name, u"Tahoma");
  EXPECT_FALSE(info.bold);

  TextBlock::InitTextInfo(info);
  // The fourth part 7 has no entry of its own, so the lookup falls back to the entry with fourth
  // part 0.
  EXPECT_TRUE(w->GetFontFromIndex(info, 4, 1, 3, 4, 7, 0)) << "language 1, fourth part falls back to 0";
  EXPECT_EQ(info.font_name, u"Verdana");
  EXPECT_TRUE(w->GetFontFromIndex(info, 5, 6, 3, 4, 0, 0)) << "description list, wildcard key";
  EXPECT_EQ(info.font_name, u"Segoe");
  EXPECT_TRUE(w->GetDescFontFromIndex(info, MakeFlag(255, 255, 255, 0), 0));

  // These type values select no font list, so each lookup fails.
  for (int32_t other_type : {-1, 2, 3, 6}) EXPECT_FALSE(w->GetFontFromIndex(info, other_type, 0, 3, 4, 0, 0));
  EXPECT_FALSE(w->GetFontFromIndex(info, 0, 5, 3, 4, 0, 0)) << "no block for language 5";
  EXPECT_FALSE(w->GetFontFromIndex(info, 0, 0, 3, 4, 0, 2)) << "no font at position 2";
  EXPECT_FALSE(w->GetTitleFontFromIndex(info, MakeFlag(7, 7, 7, 7), 0));
  EXPECT_FALSE(w->GetDescFontFromIndex(info, kEn, 0));
}

TEST(HdWindowTest, FontAuthoring) {
  HdWindow w;
  // Creating at position 0 makes the block. Asking for position 1 returns the same block and grows
  // its size, name, colour and bold lists to two entries; colour entries are 12 bytes long.
  TextBlock* block = w.GetFontFromIndex(w.title_font_list_, kEn, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->HasUnderline());
  EXPECT_EQ(w.GetFontFromIndex(w.title_font_list_, kEn, 1), block);
  EXPECT_EQ(block->font_size_list_.size(), 2u);
  EXPECT_EQ(block->font_name_list_.size(), 2u);
  EXPECT_EQ(block->font_color_list_[1].len(), 12u);
  EXPECT_EQ(block->font_bold_list_.size(), 2u);
  EXPECT_TRUE(block->text_list_.empty());

  // A block whose size list is shorter than its name list.
  TextBlock::DelDataBaseFromIndex(block->font_size_list_, 1);
  // Deletion removes the position from every list that reaches it and succeeds even though the
  // size list no longer does.
  EXPECT_TRUE(HdWindow::DelFontFromIndex(w.title_font_list_, kEn, 1));
  EXPECT_EQ(block->font_size_list_.size(), 1u);
  EXPECT_EQ(block->font_name_list_.size(), 1u);
  EXPECT_EQ(block->font_color_list_.size(), 1u);
  EXPECT_EQ(block->font_bold_list_.size(), 1u);
  EXPECT_FALSE(HdWindow::DelFontFromIndex(w.title_font_list_, kEn, 1)) << "nothing left at position 1";
  EXPECT_FALSE(HdWindow::DelFontFromIndex(w.description_font_list_, kEn, 0)) << "no block";

  w.GetFontFromIndex(w.title_font_list_, kDe, 0);
  // DelFontData removes only the group under kEn; the kDe group created just before stays.
  HdWindow::DelFontData(w.title_font_list_, kEn);
  EXPECT_EQ(HdWindow::GetTextFromList(w.title_font_list_, kEn), nullptr);
  EXPECT_NE(HdWindow::GetTextFromList(w.title_font_list_, kDe), nullptr);
}

TEST(HdWindowTest, EntryAccessByFlagCreatesWithTheListsLength) {
  HdWindow w;
  // Each row gives a getter, its deleter, the list they work on, and the length a newly created
  // entry must have.
  testing::ExpectEntryAccess<HdWindow>(
      w,
      {
          {&HdWindow::GetBgImgData, &HdWindow::DelBgImgData, &HdWindow::background_image_list_, 6},
          {&HdWindow::GetBtnImgData, &HdWindow::DelBtnImgData, &HdWindow::button_image_list_, 6},
          {&HdWindow::GetTitleTextData, &HdWindow::DelTitleTextData, &HdWindow::title_text_list_, 0},
          {&HdWindow::GetDescTextData, &HdWindow::DelDescTextData, &HdWindow::description_text_list_, 0},
          {&HdWindow::GetBtnTextData, &HdWindow::DelBtnTextData, &HdWindow::button_text_list_, 0},
          {&HdWindow::GetExtData, &HdWindow::DelExtData, &HdWindow::button_text_list_, 64},
          {&HdWindow::GetBannerType, &HdWindow::DelBannerType, &HdWindow::banner_type_, 1},
          {&HdWindow::GetBtnCloseImgData, &HdWindow::DelBtnCloseImgData, &HdWindow::button_close_image_list_, 6},
          {&HdWindow::GetDescCloseTextData, &HdWindow::DelDescCloseTextData, &HdWindow::description_close_text_list_, 0},
      },
      kEn);
}

// Flags are created from the last step back to the first, so the result shows the step order and
// not creation order. Flag 13 is added to the background list after 0, and it also appears in the
// last step.
TEST(HdWindowTest, BannerListGathersEveryFlagInStepOrder) {
  HdWindow w;
  w.description_close_font_.GetUnderlineData(13, true);
  w.GetDescCloseTextData(12, true);
  w.button_close_font_.GetTextData(11, true);
  w.GetBtnCloseImgData(10, true);
  w.GetBannerType(9, true);
  w.entry_font_.GetPosData(8, true);
  w.button_font_.GetFontSizeData(7, true);
  w.GetFontFromIndex(w.description_font_list_, 6, 0);
  w.GetFontFromIndex(w.title_font_list_, 5, 0);
  w.GetBtnTextData(4, true);
  w.GetDescTextData(3, true);
  w.GetTitleTextData(2, true);
  w.GetBtnImgData(1, true);
  w.GetBgImgData(0, true);
  w.GetBgImgData(13, true);
  NameList names;
  w.GetBannerList(names);
  // Each flag appears once, at its first step. Within a list the entries keep their stored order,
  // so 0 comes before 13.
  EXPECT_EQ(names, (NameList{u"0", u"13", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"}));
  names.clear();
  // Both name-list getters append to `names` without clearing it, so the two results follow each
  // other.
  w.GetBtnTextNameList(names);
  w.GetTitleTextNameList(names);
  EXPECT_EQ(names, (NameList{u"4", u"2"}));
}

TEST(HdWindowTest, AssignCopiesEverythingButTheFlag) {
  auto source = ParseFromBytes<HdWindow>(Bytes(FullHdWindow()));
  source->node_flag_ = 42;
  HdWindow copy;
  // Assign copies every list but leaves node_flag_ at its own value, 0 here.
  copy.Assign(*source);
  EXPECT_EQ(copy.node_flag_, 0);
  EXPECT_EQ(SavedBytes(copy), SavedBytes(*source));
  // Changing the source after the copy leaves the copy's bytes equal to the fixture's, so the
  // blocks were copied deeply.
  source->title_font_list_[0].value.font_size_list_[0].data[0] = 1;
  EXPECT_EQ(SavedBytes(copy), Bytes(FullHdWindow())) << "deep copies";

  // Font blocks keep an underline list when the source block has one.
  HdWindow with_underline;
  // The second argument makes the group's TextBlock carry an underline list.
  with_underline.title_font_list_.Append(std::make_unique<FlagGroup<TextBlock>>(kEn, true));
  HdWindow target;
  target.Assign(with_underline);
  EXPECT_TRUE(target.title_font_list_[0].value.HasUnderline());
}

TEST(HdWindowTest, AssignToCopiesBetweenFlagsButNotTheBannerType) {
  auto w = ParseFromBytes<HdWindow>(Bytes(FullHdWindow()));
  const uint32_t kFr = MakeFlag(2, 255, 255, 0);
  // AssignTo copies each entry list's kEn entry to kFr. The banner type list is the one left out.
  w->AssignTo(kEn, kFr);
  for (auto list :
       {&HdWindow::background_image_list_, &HdWindow::button_image_list_, &HdWindow::title_text_list_, &HdWindow::description_text_list_,
        &HdWindow::button_text_list_, &HdWindow::button_close_image_list_, &HdWindow::description_close_text_list_}) {
    ASSERT_NE(ConfigPart::GetDataBase((*w).*list, kFr), nullptr);
    EXPECT_EQ(ConfigPart::GetDataBase((*w).*list, kFr)->data, ConfigPart::GetDataBase((*w).*list, kEn)->data);
  }
  EXPECT_EQ(w->GetBannerType(kFr, false), nullptr);
  TextInfo info;
  EXPECT_TRUE(w->GetTitleFontFromIndex(info, kFr, 1));
  EXPECT_EQ(info.font_size, 16) << "a copy of the first block under the source flag";
  // The title font list gains one group under kFr, copied from the first kEn block, which has 16
  // at position 1. The description list has no kEn group, so nothing is added there.
  EXPECT_EQ(w->title_font_list_.size(), 4u);
  EXPECT_EQ(w->GetTextFromList(w->description_font_list_, kFr), nullptr);

  // The text blocks copy their own entries between the flags.
  w->button_font_.GetTextData(kEn, true)->ToUnicodeBytes(u"en", kEn);
  // kDe already has entries from the fixture, and those take the kEn values as well.
  w->AssignTo(kEn, kDe);
  EXPECT_EQ(w->button_font_.GetTextData(kDe, false)->GetUnicodeString(), u"en");
  EXPECT_EQ(w->GetBtnImgData(kDe, false)->GetWord(0), 2) << "an existing entry is overwritten";
}

}  // namespace
}  // namespace zvxpp
