#include <gtest/gtest.h>

#include "container/text_block.h"
#include "support/config_builder.h"
#include "support/sample_blocks.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;

constexpr uint32_t kAny = 0xFFFFFF;  // (255, 255, 255)

std::vector<uint8_t> Utf16(std::u16string_view text) { return ByteBuilder().Utf16(text).bytes(); }

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(TextBlockTest, ParsesTheDocumentedLayout) {
  // A text longer than 255 bytes shows the 2-byte length of the text list.
  const std::vector<uint8_t> long_text = Utf16(std::u16string(200, u'\u00e9'));
  for (bool underline : {false, true}) {
    SCOPED_TRACE(underline ? "with underline list" : "without underline list");
    auto bytes = testing::HandWrittenTextBlock(underline, long_text).U8(0xEE).bytes();  // one byte after the block
    ReadStream stream(bytes);
    TPPCText block(underline);
    block.Parse(stream);
    EXPECT_EQ(stream.Remaining(), 1u) << "the block reads exactly its own lists";

    TPPCTextInfo info;
    EXPECT_TRUE(block.GetTextInfo(info, 2, 1, 0, 0));
    EXPECT_EQ(info.nLeft, 10);
    EXPECT_EQ(info.nTop, 20);
    EXPECT_EQ(info.nExt, -5);
    EXPECT_EQ(info.szText, std::u16string(200, u'\u00e9'));
    EXPECT_EQ(info.nFontSize, 14);
    EXPECT_EQ(info.szFontName, u"Arial");
    EXPECT_EQ(info.nNormalColor, 0x112233u);
    EXPECT_EQ(info.nHoverColor, 0x445566u);
    EXPECT_EQ(info.nDownColor, 0x778899u);
    EXPECT_TRUE(info.bBold);
    EXPECT_EQ(info.nUnderline, underline ? 2 : 0);
    EXPECT_EQ(block.F_TextList.size(), 2u);
  }
}

// Every truncation of a block: BlockTableTest.EveryTruncationReadsCleanly.
TEST(TextBlockTest, DataCutInsideATextKeepsWhatWasThere) {
  // Cut inside the text: the entry keeps its stated length, missing bytes 0xFF.
  std::vector<uint8_t> bytes = ByteBuilder().U16(0).U16(1).U24(kAny).U16(6).Raw({'a', 0}).bytes();
  ReadStream stream(bytes);
  TPPCText block(false);
  block.Parse(stream);
  EXPECT_EQ(block.F_TextList[0].data, (std::vector<uint8_t>{'a', 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// One entry per list under kAny; a null entry leaves the list empty.
struct Entries {
  std::optional<std::vector<uint8_t>> pos{}, text{}, size{}, name{}, color{}, bold{}, underline{};
};

std::unique_ptr<TPPCText> BlockWith(const Entries& e, bool underline_list) {
  auto block = std::make_unique<TPPCText>(underline_list);
  auto put = [](KeyedBlockList& list, const std::optional<std::vector<uint8_t>>& data) {
    if (!data) return;
    auto entry = std::make_unique<TPPCDataBase>(0, kAny);
    entry->data = *data;
    list.Append(std::move(entry));
  };
  put(block->F_PosList, e.pos);
  put(block->F_TextList, e.text);
  put(block->F_FontSizeList, e.size);
  put(block->F_FontNameList, e.name);
  put(block->F_FontColorList, e.color);
  put(block->F_FontBoldList, e.bold);
  if (block->UnderlineList() != nullptr) put(*block->UnderlineList(), e.underline);
  return block;
}

TEST(TextInfoTest, FillRulesAndDefaults) {
  auto with = [](auto setup) {
    TPPCTextInfo info;
    setup(info);
    return info;
  };
  struct Case {
    const char* name;
    Entries entries;
    bool underline_list;
    TPPCTextInfo expected;
  } cases[] = {
      {"positive extra value", {.pos = {{1, 0, 2, 0, 20, 0, 0}}}, false,
       with([](auto& i) { i.nLeft = 1; i.nTop = 2; i.nExt = 20; })},
      {"negative extra value", {.pos = {{1, 0, 2, 0, 20, 0, 1}}}, false,
       with([](auto& i) { i.nLeft = 1; i.nTop = 2; i.nExt = -20; })},
      {"other sign byte", {.pos = {{1, 0, 2, 0, 20, 0, 2}}}, false,
       with([](auto& i) { i.nLeft = 1; i.nTop = 2; i.nExt = 0; })},
      {"four-byte position", {.pos = {{0xFF, 0xFF, 3, 0}}}, false,
       with([](auto& i) { i.nLeft = 65535; i.nTop = 3; i.nExt = 0; })},
      {"size 0 stays", {.size = {{0}}}, false, with([](auto& i) { i.nFontSize = 0; })},
      {"size 255 is unset", {.size = {{255}}}, false, with([](auto&) {})},
      {"four-byte colour", {.color = {{1, 2, 3, 4}}}, false, with([](auto& i) { i.nNormalColor = 0x04030201; })},
      {"unset colours", {.color = {std::vector<uint8_t>(12, 0xFF)}}, false, with([](auto&) {})},
      {"empty font name", {.name = std::vector<uint8_t>{}}, false, with([](auto&) {})},
      {"odd text byte count", {.text = {{'a', 0, 'b'}}}, false, with([](auto& i) { i.szText = u"a"; })},
      {"bold only when 1", {.bold = {{2}}}, false, with([](auto&) {})},
      {"underline kind", {.underline = {{2}}}, true, with([](auto& i) { i.nUnderline = 2; })},
      {"empty underline entry", {.underline = std::vector<uint8_t>{}}, true, with([](auto& i) { i.nUnderline = 255; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = BlockWith(c.entries, c.underline_list);
    for (bool by_index : {false, true}) {
      TPPCTextInfo info;
      EXPECT_TRUE(by_index ? block->GetTextInfoFromIndex(info, 0) : block->GetTextInfo(info, 2, 1, 0, 3));
      EXPECT_EQ(info.nLeft, c.expected.nLeft);
      EXPECT_EQ(info.nTop, c.expected.nTop);
      EXPECT_EQ(info.nExt, c.expected.nExt);
      EXPECT_EQ(info.szText, c.expected.szText);
      EXPECT_EQ(info.szFontName, c.expected.szFontName);
      EXPECT_EQ(info.nNormalColor, c.expected.nNormalColor);
      EXPECT_EQ(info.nHoverColor, c.expected.nHoverColor);
      EXPECT_EQ(info.nDownColor, c.expected.nDownColor);
      EXPECT_EQ(info.nFontSize, c.expected.nFontSize);
      EXPECT_EQ(info.bBold, c.expected.bBold);
      EXPECT_EQ(info.nUnderline, c.expected.nUnderline);
    }
  }
}

TEST(TextInfoTest, NothingFoundLeavesFieldsButAppliesDefaults) {
  TPPCText empty(true);
  TPPCTextInfo info;
  info.szText = u"kept";
  info.nLeft = 7;
  info.nUnderline = 2;
  info.nFontSize = 255;
  info.nNormalColor = 0xFFFFFFFF;
  info.szFontName.clear();
  EXPECT_FALSE(empty.GetTextInfo(info, 1, 1, 1, 0));
  EXPECT_EQ(info.szText, u"kept");
  EXPECT_EQ(info.nLeft, 7);
  EXPECT_EQ(info.nUnderline, 2);
  EXPECT_EQ(info.nFontSize, 11);
  EXPECT_EQ(info.nNormalColor, 0u);
  EXPECT_EQ(info.szFontName, u"Tahoma");

  // Without an underline list the underline kind is always cleared.
  TPPCText no_underline(false);
  EXPECT_FALSE(no_underline.GetTextInfoFromIndex(info, 0));
  EXPECT_EQ(info.nUnderline, 0);

  TPPCText::InitTextInfo(info);
  EXPECT_EQ(info.szText, u"");
  EXPECT_EQ(info.nLeft, 0);
  EXPECT_EQ(info.szFontName, u"Tahoma");
}

TEST(TextInfoTest, FourPartLookupReachesThreeByteKeysFromTryFive) {
  TPPCText block(false);
  block.GetTextData(kAny, true)->ToUnicodeBytes(u"any", kAny);
  TPPCTextInfo info;
  EXPECT_TRUE(block.GetTextInfo(info, 2, 1, 0, 3));
  EXPECT_EQ(info.szText, u"any");  // try 16
  block.GetTextData(MakeFlag(2, 1, 0), true)->ToUnicodeBytes(u"exact", MakeFlag(2, 1, 0));
  EXPECT_TRUE(block.GetTextInfo(info, 2, 1, 0, 3));
  EXPECT_EQ(info.szText, u"exact");  // try 5
}

TEST(TextInfoTest, ByIndexTakesEachListsOwnPosition) {
  TPPCText block(false);
  block.GetFontSizeData(1, true)->data = {9};
  block.GetFontSizeData(2, true)->data = {10};
  block.GetFontNameData(1, true)->ToUnicodeBytes(u"Arial", 1);
  TPPCTextInfo info;
  EXPECT_TRUE(block.GetTextInfoFromIndex(info, 1));
  EXPECT_EQ(info.nFontSize, 10);
  EXPECT_EQ(info.szFontName, u"Tahoma");  // the name list has no position 1
  TPPCTextInfo beyond;
  EXPECT_FALSE(block.GetTextInfoFromIndex(beyond, 2));
  EXPECT_FALSE(block.GetTextInfoFromIndex(beyond, -1));
}

TEST(TextBlockTest, GetCreatesWithDefaultLengthsAndDeleteReachesTheFirst) {
  TPPCText block(true);
  struct Case {
    TPPCDataBase* (TPPCText::*get)(uint32_t, bool);
    void (TPPCText::*del)(uint32_t);
    uint32_t len;
  } cases[] = {
      {&TPPCText::GetPosData, &TPPCText::DelPosData, 7},
      {&TPPCText::GetTextData, &TPPCText::DelTextData, 0},
      {&TPPCText::GetFontSizeData, &TPPCText::DelFontSizeData, 1},
      {&TPPCText::GetFontNameData, &TPPCText::DelFontNameData, 0},
      {&TPPCText::GetFontColorData, &TPPCText::DelFontColorData, 12},
      {&TPPCText::GetFontBoldData, &TPPCText::DelFontBoldData, 1},
      {&TPPCText::GetUnderlineData, &TPPCText::DelUnderlineData, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((block.*c.get)(5, false), nullptr);
    TPPCDataBase* created = (block.*c.get)(5, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->data, std::vector<uint8_t>(c.len, 0xFF));
    EXPECT_EQ((block.*c.get)(5, true), created) << "no second entry";
    (block.*c.get)(6, true);
    (block.*c.del)(5);
    EXPECT_EQ((block.*c.get)(5, false), nullptr);
    EXPECT_NE((block.*c.get)(6, false), nullptr);
  }
  block.DelAllData(6);
  NameList names;
  block.GetNameList(names);
  EXPECT_TRUE(names.empty());

  TPPCText no_underline(false);
  EXPECT_EQ(no_underline.GetUnderlineData(5, true), nullptr);
  no_underline.DelUnderlineData(5);
}

TEST(TextBlockTest, NameListsHoldEveryFlagOnceInOrderOfFirstAppearance) {
  TPPCText block(true);
  block.GetTextData(1, true);
  block.GetTextData(0, true);
  block.GetFontSizeData(0, true);
  block.GetUnderlineData(0x80000000u, true);
  block.GetPosData(1, true);
  NameList names = {u"0"};
  block.GetNameList(names);
  EXPECT_EQ(names, (NameList{u"0", u"1", u"2147483648"}));
}

TEST(TextBlockTest, EntriesByPosition) {
  TPPCText block(false);
  KeyedBlockList& sizes = block.F_FontSizeList;
  EXPECT_EQ(TPPCText::GetDataBaseFromIndex(sizes, 0, false, 1), nullptr);
  TPPCDataBase* first = TPPCText::GetDataBaseFromIndex(sizes, 0, true, 1);
  EXPECT_EQ(first->flag, 0u);
  // An index past the end appends; the new entry is keyed by its position.
  TPPCDataBase* second = TPPCText::GetDataBaseFromIndex(sizes, 9, true, 1);
  EXPECT_EQ(second->flag, 1u);
  EXPECT_EQ(TPPCText::GetDataBaseFromIndex(sizes, 1, false, 1), second);

  EXPECT_FALSE(TPPCText::DelDataBaseFromIndex(sizes, -1));
  EXPECT_FALSE(TPPCText::DelDataBaseFromIndex(sizes, 2));
  EXPECT_EQ(sizes.size(), 2u);

  // Duplicate flags: removing the first by position makes the next one the
  // answer of a lookup by flag; removing a later one leaves the first.
  sizes.clear();
  for (uint8_t v : {uint8_t{10}, uint8_t{11}, uint8_t{12}}) {
    sizes.Append(std::make_unique<TPPCDataBase>(1, 7)).data = {v};
  }
  EXPECT_TRUE(TPPCText::DelDataBaseFromIndex(sizes, 1));
  EXPECT_EQ(block.GetFontSizeData(7, false)->data[0], 10);
  EXPECT_TRUE(TPPCText::DelDataBaseFromIndex(sizes, 0));
  EXPECT_EQ(block.GetFontSizeData(7, false)->data[0], 12);
}

TEST(TextBlockTest, AssignAppendsCopiesAndAssignToCopiesBetweenFlags) {
  TPPCText source(true);
  source.GetTextData(1, true)->ToUnicodeBytes(u"one", 1);
  source.GetUnderlineData(1, true)->data = {1};
  TPPCText with_list(true);
  with_list.GetTextData(1, true)->ToUnicodeBytes(u"old", 1);
  with_list.Assign(source);
  EXPECT_EQ(with_list.F_TextList.size(), 2u);
  EXPECT_EQ(with_list.GetTextData(1, false)->GetUnicodeString(), u"old");  // first stays first
  EXPECT_EQ(with_list.UnderlineList()->size(), 1u);
  source.GetTextData(1, false)->ToUnicodeBytes(u"changed", 1);
  EXPECT_EQ(with_list.F_TextList[1].GetUnicodeString(), u"one") << "a deep copy";

  TPPCText without_list(false);
  without_list.Assign(source);
  EXPECT_EQ(without_list.F_TextList.size(), 1u);
  EXPECT_FALSE(without_list.HasUnderline());

  with_list.Assign(with_list);  // from itself: doubles
  EXPECT_EQ(with_list.F_TextList.size(), 4u);

  TPPCText block(true);
  block.GetTextData(1, true)->ToUnicodeBytes(u"src", 1);
  block.GetUnderlineData(1, true)->data = {2};
  block.GetTextData(2, true)->ToUnicodeBytes(u"old", 2);
  block.AssignTo(1, 2);
  EXPECT_EQ(block.GetTextData(2, false)->GetUnicodeString(), u"src");
  EXPECT_EQ(block.GetUnderlineData(2, false)->data, (std::vector<uint8_t>{2}));
  EXPECT_EQ(block.GetPosData(2, false), nullptr) << "lists without the source flag are left alone";
  EXPECT_EQ(block.F_TextList.size(), 2u);
}

}  // namespace
}  // namespace zvxpp
