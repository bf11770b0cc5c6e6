/*
 * Tests TextBlock, which keeps flag-keyed lists of position, text, font size, font name, colour
 * and bold entries, plus an underline list when built with one, and fills a TextInfo from them.
 * The tests cover parsing a hand-built byte layout, how entry bytes map to TextInfo fields and
 * defaults, lookup by flag and by position, and creating, deleting and naming entries. They also
 * cover copying between blocks and between flags, reaching the lists directly through their
 * members.
 */
#include <gtest/gtest.h>

#include "container/text_block.h"
#include "support/config_builder.h"
#include "support/sample_blocks.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;

constexpr uint32_t kAny = 0xFFFFFF;  // (255, 255, 255)

// Encodes text as UTF-16 bytes.
std::vector<uint8_t> Utf16(std::u16string_view text) { return ByteBuilder().Utf16(text).bytes(); }

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(TextBlockTest, ParsesTheDocumentedLayout) {
  // A text longer than 255 bytes shows the 2-byte length of the text list.
  const std::vector<uint8_t> long_text = Utf16(std::u16string(200, u'\u00e9'));
  for (bool underline : {false, true}) {
    SCOPED_TRACE(underline ? "with underline list" : "without underline list");
    // The extra 0xEE after the block shows whether Parse stops exactly at the block's end.
    auto bytes = testing::HandWrittenTextBlock(underline, long_text).U8(0xEE).bytes();  // one byte after the block
    ReadStream stream(bytes);
    TextBlock block(underline);
    block.Parse(stream);
    EXPECT_EQ(stream.Remaining(), 1u) << "the block reads exactly its own lists";

    TextInfo info;
    EXPECT_TRUE(block.GetTextInfo(info, 2, 1, 0, 0));
    EXPECT_EQ(info.left, 10);
    EXPECT_EQ(info.top, 20);
    EXPECT_EQ(info.extra, -5);
    EXPECT_EQ(info.text, std::u16string(200, u'\u00e9'));
    EXPECT_EQ(info.font_size, 14);
    EXPECT_EQ(info.font_name, u"Arial");
    EXPECT_EQ(info.normal_color, 0x112233u);
    EXPECT_EQ(info.hover_color, 0x445566u);
    EXPECT_EQ(info.down_color, 0x778899u);
    EXPECT_TRUE(info.bold);
    // The hand-written underline entry is 2, and without an underline list the kind reads 0.
    EXPECT_EQ(info.underline, underline ? 2 : 0);
    EXPECT_EQ(block.text_list_.size(), 2u);
  }
}

// Every truncation of a block: BlockTableTest.EveryTruncationReadsCleanly.
TEST(TextBlockTest, DataCutInsideATextKeepsWhatWasThere) {
  // Cut inside the text: the entry keeps its stated length, missing bytes 0xFF.
  std::vector<uint8_t> bytes = ByteBuilder().U16(0).U16(1).U24(kAny).U16(6).Raw({'a', 0}).bytes();
  ReadStream stream(bytes);
  TextBlock block(false);
  block.Parse(stream);
  // The two present bytes are kept, and the other four of the stated six are filled with 0xFF.
  EXPECT_EQ(block.text_list_[0].data, (std::vector<uint8_t>{'a', 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// One entry per list under kAny; a null entry leaves the list empty.
struct Entries {
  // An empty vector adds an entry with no bytes, which differs from nullopt, where the list gets
  // no entry.
  std::optional<std::vector<uint8_t>> pos{}, text{}, size{}, name{}, color{}, bold{}, underline{};
};

std::unique_ptr<TextBlock> BlockWith(const Entries& e, bool underline_list) {
  auto block = std::make_unique<TextBlock>(underline_list);
  auto put = [](KeyedBlockList& list, const std::optional<std::vector<uint8_t>>& data) {
    if (!data) return;
    auto entry = std::make_unique<Block>(0, kAny);
    entry->data = *data;
    list.Append(std::move(entry));
  };
  put(block->position_list_, e.pos);
  put(block->text_list_, e.text);
  put(block->font_size_list_, e.size);
  put(block->font_name_list_, e.name);
  put(block->font_color_list_, e.color);
  put(block->font_bold_list_, e.bold);
  // UnderlineList is null for a block built without one, so no underline entry is added.
  if (block->UnderlineList() != nullptr) put(*block->UnderlineList(), e.underline);
  return block;
}

// Each case puts single entries under kAny and compares the whole TextInfo. Fields left out in
// `with` keep TextInfo's defaults, which the block must also produce for unset bytes. Position
// bytes are little-endian 16-bit left, top and extra, and a seventh byte of 1 negates extra while
// any other value but 0 gives 0. Example: {1,0,2,0,20,0,1} gives left 1, top 2 and extra -20.
TEST(TextInfoTest, FillRulesAndDefaults) {
  auto with = [](auto setup) {
    TextInfo info;
    setup(info);
    return info;
  };
  struct Case {
    const char* name;
    Entries entries;
    bool underline_list;
    TextInfo expected;
  } cases[] = {
      {"positive extra value", {.pos = {{1, 0, 2, 0, 20, 0, 0}}}, false,
       with([](auto& i) { i.left = 1; i.top = 2; i.extra = 20; })},
      {"negative extra value", {.pos = {{1, 0, 2, 0, 20, 0, 1}}}, false,
       with([](auto& i) { i.left = 1; i.top = 2; i.extra = -20; })},
      {"other sign byte", {.pos = {{1, 0, 2, 0, 20, 0, 2}}}, false,
       with([](auto& i) { i.left = 1; i.top = 2; i.extra = 0; })},
      {"four-byte position", {.pos = {{0xFF, 0xFF, 3, 0}}}, false,
       with([](auto& i) { i.left = 65535; i.top = 3; i.extra = 0; })},
      {"size 0 stays", {.size = {{0}}}, false, with([](auto& i) { i.font_size = 0; })},
      {"size 255 is unset", {.size = {{255}}}, false, with([](auto&) {})},
      {"four-byte colour", {.color = {{1, 2, 3, 4}}}, false, with([](auto& i) { i.normal_color = 0x04030201; })},
      {"unset colours", {.color = {std::vector<uint8_t>(12, 0xFF)}}, false, with([](auto&) {})},
      {"empty font name", {.name = std::vector<uint8_t>{}}, false, with([](auto&) {})},
      {"odd text byte count", {.text = {{'a', 0, 'b'}}}, false, with([](auto& i) { i.text = u"a"; })},
      {"bold only when 1", {.bold = {{2}}}, false, with([](auto&) {})},
      {"underline kind", {.underline = {{2}}}, true, with([](auto& i) { i.underline = 2; })},
      {"empty underline entry", {.underline = std::vector<uint8_t>{}}, true, with([](auto& i) { i.underline = 255; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = BlockWith(c.entries, c.underline_list);
    for (bool by_index : {false, true}) {
      TextInfo info;
      // Every entry sits at position 0 under kAny, so lookup by index and by flag must agree.
      EXPECT_TRUE(by_index ? block->GetTextInfoFromIndex(info, 0) : block->GetTextInfo(info, 2, 1, 0, 3));
      EXPECT_EQ(info.left, c.expected.left);
      EXPECT_EQ(info.top, c.expected.top);
      EXPECT_EQ(info.extra, c.expected.extra);
      EXPECT_EQ(info.text, c.expected.text);
      EXPECT_EQ(info.font_name, c.expected.font_name);
      EXPECT_EQ(info.normal_color, c.expected.normal_color);
      EXPECT_EQ(info.hover_color, c.expected.hover_color);
      EXPECT_EQ(info.down_color, c.expected.down_color);
      EXPECT_EQ(info.font_size, c.expected.font_size);
      EXPECT_EQ(info.bold, c.expected.bold);
      EXPECT_EQ(info.underline, c.expected.underline);
    }
  }
}

// A failed lookup returns false and keeps text, position and an underline kind, but replaces unset
// values with defaults: font size 255 becomes 11, colour 0xFFFFFFFF becomes 0 and an empty name
// becomes Tahoma.
TEST(TextInfoTest, NothingFoundLeavesFieldsButAppliesDefaults) {
  TextBlock empty(true);
  TextInfo info;
  info.text = u"kept";
  info.left = 7;
  info.underline = 2;
  info.font_size = 255;
  info.normal_color = 0xFFFFFFFF;
  info.font_name.clear();
  EXPECT_FALSE(empty.GetTextInfo(info, 1, 1, 1, 0));
  EXPECT_EQ(info.text, u"kept");
  EXPECT_EQ(info.left, 7);
  EXPECT_EQ(info.underline, 2);
  EXPECT_EQ(info.font_size, 11);
  EXPECT_EQ(info.normal_color, 0u);
  EXPECT_EQ(info.font_name, u"Tahoma");

  // Without an underline list the underline kind is always cleared.
  TextBlock no_underline(false);
  EXPECT_FALSE(no_underline.GetTextInfoFromIndex(info, 0));
  EXPECT_EQ(info.underline, 0);

  // Unlike a failed lookup, InitTextInfo also resets text and position.
  TextBlock::InitTextInfo(info);
  EXPECT_EQ(info.text, u"");
  EXPECT_EQ(info.left, 0);
  EXPECT_EQ(info.font_name, u"Tahoma");
}

// The lookup tries several flags in turn and the exact three-part flag comes before kAny, so
// adding it changes the answer.
TEST(TextInfoTest, FourPartLookupReachesThreeByteKeysFromTryFive) {
  TextBlock block(false);
  block.GetTextData(kAny, true)->ToUnicodeBytes(u"any", kAny);
  TextInfo info;
  EXPECT_TRUE(block.GetTextInfo(info, 2, 1, 0, 3));
  EXPECT_EQ(info.text, u"any");  // try 16
  block.GetTextData(MakeFlag(2, 1, 0), true)->ToUnicodeBytes(u"exact", MakeFlag(2, 1, 0));
  EXPECT_TRUE(block.GetTextInfo(info, 2, 1, 0, 3));
  EXPECT_EQ(info.text, u"exact");  // try 5
}

// Index 1 reads the second entry of each list that has one, and a list too short keeps its
// default. An index past every list, or a negative one, fails.
TEST(TextInfoTest, ByIndexTakesEachListsOwnPosition) {
  TextBlock block(false);
  block.GetFontSizeData(1, true)->data = {9};
  block.GetFontSizeData(2, true)->data = {10};
  block.GetFontNameData(1, true)->ToUnicodeBytes(u"Arial", 1);
  TextInfo info;
  EXPECT_TRUE(block.GetTextInfoFromIndex(info, 1));
  EXPECT_EQ(info.font_size, 10);
  EXPECT_EQ(info.font_name, u"Tahoma");  // the name list has no position 1
  TextInfo beyond;
  EXPECT_FALSE(block.GetTextInfoFromIndex(beyond, 2));
  EXPECT_FALSE(block.GetTextInfoFromIndex(beyond, -1));
}

// Get with create false returns null for a missing flag. With create true it makes an entry of the
// list's default length filled with 0xFF, and asking again returns the same entry. Deleting flag 5
// leaves flag 6 in place.
TEST(TextBlockTest, GetCreatesWithDefaultLengthsAndDeleteReachesTheFirst) {
  TextBlock block(true);
  struct Case {
    Block* (TextBlock::*get)(uint32_t, bool);
    void (TextBlock::*del)(uint32_t);
    uint32_t len;
  } cases[] = {
      {&TextBlock::GetPosData, &TextBlock::DelPosData, 7},
      {&TextBlock::GetTextData, &TextBlock::DelTextData, 0},
      {&TextBlock::GetFontSizeData, &TextBlock::DelFontSizeData, 1},
      {&TextBlock::GetFontNameData, &TextBlock::DelFontNameData, 0},
      {&TextBlock::GetFontColorData, &TextBlock::DelFontColorData, 12},
      {&TextBlock::GetFontBoldData, &TextBlock::DelFontBoldData, 1},
      {&TextBlock::GetUnderlineData, &TextBlock::DelUnderlineData, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((block.*c.get)(5, false), nullptr);
    Block* created = (block.*c.get)(5, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->data, std::vector<uint8_t>(c.len, 0xFF));
    EXPECT_EQ((block.*c.get)(5, true), created) << "no second entry";
    (block.*c.get)(6, true);
    (block.*c.del)(5);
    EXPECT_EQ((block.*c.get)(5, false), nullptr);
    EXPECT_NE((block.*c.get)(6, false), nullptr);
  }
  // Removes flag 6 from every list, which leaves the block with no names.
  block.DelAllData(6);
  NameList names;
  block.GetNameList(names);
  EXPECT_TRUE(names.empty());

  TextBlock no_underline(false);
  // Without an underline list, creating returns null and deleting does nothing.
  EXPECT_EQ(no_underline.GetUnderlineData(5, true), nullptr);
  no_underline.DelUnderlineData(5);
}

TEST(TextBlockTest, NameListsHoldEveryFlagOnceInOrderOfFirstAppearance) {
  TextBlock block(true);
  block.GetTextData(1, true);
  block.GetTextData(0, true);
  block.GetFontSizeData(0, true);
  block.GetUnderlineData(0x80000000u, true);
  block.GetPosData(1, true);
  NameList names = {u"0"};
  block.GetNameList(names);
  // Names already in the list stay, each flag is added once in order of first appearance, and
  // flags print as unsigned decimals.
  EXPECT_EQ(names, (NameList{u"0", u"1", u"2147483648"}));
}

// Lookup by position with create appends when the position is past the end, keyed by the new
// entry's position. So index 9 in a one-entry list makes an entry with flag 1. Deleting at an
// out-of-range position returns false and changes nothing.
TEST(TextBlockTest, EntriesByPosition) {
  TextBlock block(false);
  KeyedBlockList& sizes = block.font_size_list_;
  EXPECT_EQ(TextBlock::GetDataBaseFromIndex(sizes, 0, false, 1), nullptr);
  Block* first = TextBlock::GetDataBaseFromIndex(sizes, 0, true, 1);
  EXPECT_EQ(first->flag, 0u);
  // An index past the end appends; the new entry is keyed by its position.
  Block* second = TextBlock::GetDataBaseFromIndex(sizes, 9, true, 1);
  EXPECT_EQ(second->flag, 1u);
  EXPECT_EQ(TextBlock::GetDataBaseFromIndex(sizes, 1, false, 1), second);

  EXPECT_FALSE(TextBlock::DelDataBaseFromIndex(sizes, -1));
  EXPECT_FALSE(TextBlock::DelDataBaseFromIndex(sizes, 2));
  EXPECT_EQ(sizes.size(), 2u);

  // Duplicate flags: removing the first by position makes the next one the
  // answer of a lookup by flag; removing a later one leaves the first.
  sizes.clear();
  for (uint8_t v : {uint8_t{10}, uint8_t{11}, uint8_t{12}}) {
    sizes.Append(std::make_unique<Block>(1, 7)).data = {v};
  }
  // Removes 11, the middle of three entries with flag 7, so lookup by flag still gives 10.
  EXPECT_TRUE(TextBlock::DelDataBaseFromIndex(sizes, 1));
  EXPECT_EQ(block.GetFontSizeData(7, false)->data[0], 10);
  EXPECT_TRUE(TextBlock::DelDataBaseFromIndex(sizes, 0));
  EXPECT_EQ(block.GetFontSizeData(7, false)->data[0], 12);
}

// Assign appends deep copies of the source's entries, so existing entries stay first for flag
// lookups. A target without an underline list ignores the source's underline entries, and
// assigning from itself doubles every list. AssignTo copies flag 1 entries onto flag 2 in each
// list that has flag 1, replacing an existing flag 2 entry in place and creating one where none
// exists.
TEST(TextBlockTest, AssignAppendsCopiesAndAssignToCopiesBetweenFlags) {
  TextBlock source(true);
  source.GetTextData(1, true)->ToUnicodeBytes(u"one", 1);
  source.GetUnderlineData(1, true)->data = {1};
  TextBlock with_list(true);
  with_list.GetTextData(1, true)->ToUnicodeBytes(u"old", 1);
  with_list.Assign(source);
  EXPECT_EQ(with_list.text_list_.size(), 2u);
  EXPECT_EQ(with_list.GetTextData(1, false)->GetUnicodeString(), u"old");  // first stays first
  EXPECT_EQ(with_list.UnderlineList()->size(), 1u);
  source.GetTextData(1, false)->ToUnicodeBytes(u"changed", 1);
  EXPECT_EQ(with_list.text_list_[1].GetUnicodeString(), u"one") << "a deep copy";

  TextBlock without_list(false);
  without_list.Assign(source);
  EXPECT_EQ(without_list.text_list_.size(), 1u);
  EXPECT_FALSE(without_list.HasUnderline());

  with_list.Assign(with_list);  // from itself: doubles
  EXPECT_EQ(with_list.text_list_.size(), 4u);

  TextBlock block(true);
  block.GetTextData(1, true)->ToUnicodeBytes(u"src", 1);
  block.GetUnderlineData(1, true)->data = {2};
  block.GetTextData(2, true)->ToUnicodeBytes(u"old", 2);
  block.AssignTo(1, 2);
  EXPECT_EQ(block.GetTextData(2, false)->GetUnicodeString(), u"src");
  EXPECT_EQ(block.GetUnderlineData(2, false)->data, (std::vector<uint8_t>{2}));
  EXPECT_EQ(block.GetPosData(2, false), nullptr) << "lists without the source flag are left alone";
  EXPECT_EQ(block.text_list_.size(), 2u);
}

}  // namespace
}  // namespace zvxpp
