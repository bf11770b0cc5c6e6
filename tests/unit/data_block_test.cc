/*
 * Tests the block layer that the container parsers sit on. It covers little-endian numbers of a
 * chosen width, single blocks and counted lists read from a ReadStream, Block text and word
 * accessors, lookup and deletion in keyed and indexed lists, and lists written back through a
 * WriteStream. Input bytes come from ByteBuilder and go through ConfigPart's static functions, so
 * each test fixes one part of the stream format: field widths, padding with unset 0xFF bytes, and
 * caps on sizes the data cannot supply.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "container/block.h"
#include "support/config_builder.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;

// Numbers are little-endian, so {0x01, 0x02, 0x03} at width 3 reads as 0x030201 = 197121. Bytes
// past the end read as zero, so {0x01, 0x02} at width 4 gives 0x0201.
TEST(ReadNumberTest, WidthsAndEndOfData) {
  struct Case {
    std::vector<uint8_t> bytes;
    int width;
    uint32_t expected;
  } cases[] = {
      {{0x7F}, 1, 0x7F},
      {{0x34, 0x12}, 2, 0x1234},
      {{0x01, 0x02, 0x03}, 3, 197121},
      {{0x78, 0x56, 0x34, 0x12}, 4, 0x12345678},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 0xFFFFFFFFu},
      {{}, 4, 0},               // at the end of the data
      {{0x01, 0x02}, 4, 0x0201},  // missing bytes count as 0
  };
  for (const auto& c : cases) {
    ReadStream stream(c.bytes);
    EXPECT_EQ(ConfigPart::ReadNumber(stream, c.width), c.expected) << "width " << c.width;
    // A short read still uses up whatever is left, so the stream ends at its end in every case.
    EXPECT_TRUE(stream.AtEnd());
  }
}

TEST(ReadDataBaseTest, FlagAndLengthWidths) {
  // The widths given to ByteBuilder::Block match the flag and length widths later passed to
  // ReadDataBase, so one stream holds blocks of different shapes.
  auto bytes = ByteBuilder().Block(0x030201, 3, {0xAA, 0xBB}, 2).Block(0, 0, {0xCC}, 1).bytes();
  ReadStream stream(bytes);
  auto first = ConfigPart::ReadDataBase(stream, 3, 2);
  EXPECT_EQ(first->flag, 0x030201u);
  EXPECT_EQ(first->data, (std::vector<uint8_t>{0xAA, 0xBB}));
  // A flag width of 0 reads no flag bytes and gives flag 0; the next byte is already the length.
  auto second = ConfigPart::ReadDataBase(stream, 0, 1);
  EXPECT_EQ(second->flag, 0u);
  EXPECT_EQ(second->data, (std::vector<uint8_t>{0xCC}));
  EXPECT_TRUE(stream.AtEnd());
}

// The stated length of 5 wins over the 2 bytes present. The 3 missing bytes take 0xFF, the same
// unset value a new Block starts with.
TEST(ReadDataBaseTest, ShortDataKeepsStatedLengthFilledWithFF) {
  auto bytes = ByteBuilder().U16(5).Raw({1, 2}).bytes();
  ReadStream stream(bytes);
  auto block = ConfigPart::ReadDataBase(stream, 0, 2);
  EXPECT_EQ(block->data, (std::vector<uint8_t>{1, 2, 0xFF, 0xFF, 0xFF}));
}

// A stated length near 2^32 is cut to the 3 supplied bytes plus kMaxUnsuppliedBlockBytes of 0xFF
// padding, so a bad length cannot force a huge allocation.
TEST(ReadDataBaseTest, HugeStatedLengthIsCappedToWhatTheDataCouldJustify) {
  auto bytes = ByteBuilder().U32(0xFFFFFFF0u).Raw({1, 2, 3}).bytes();
  ReadStream stream(bytes);
  auto block = ConfigPart::ReadDataBase(stream, 0, 4);
  EXPECT_EQ(block->len(), 3u + ConfigPart::kMaxUnsuppliedBlockBytes);
  EXPECT_EQ(block->data[2], 3);
  EXPECT_EQ(block->data[3], 0xFF);
}

// A stated count the data cannot supply materialises empty blocks past the
// end only as many as the data has bytes (at least 256), so a parse costs a
// small multiple of its input.
TEST(ReadDataListTest, CountThatTheDataCannotSupplyIsBoundedByTheDataSize) {
  // Running with 0 and with 5000 bytes skipped shows that the bound follows the whole buffer size
  // and not only the bytes left after the read position.
  for (size_t before : {size_t{0}, size_t{5000}}) {
    SCOPED_TRACE(before);
    auto bytes = ByteBuilder().Fill(before, 0).U32(0xFFFFFFFFu).Block(7, 1, {9}, 2).bytes();
    ReadStream stream(bytes);
    stream.Skip(before);
    IndexedBlockList list;
    // Widths {4, 1, 2} are count, flag and length, which matches the U32 count and the Block(7, 1,
    // {9}, 2) written above.
    ConfigPart::ReadDataList(stream, list, {4, 1, 2});
    const size_t bound = std::max<size_t>(bytes.size(), ConfigPart::kMinBlocksPastEnd);
    // One real block is followed by `bound` empty blocks. With no prefix the buffer is 8 bytes, so
    // the bound is kMinBlocksPastEnd.
    ASSERT_EQ(list.size(), 1u + bound);
    EXPECT_EQ(list[0]->flag, 7u);
    EXPECT_EQ(list[1]->len(), 0u);
  }
}

// The constructor takes the length first and the flag second. New data is all 0xFF, so a word read
// from it gives 0xFFFF = 65535.
TEST(DataBlockTest, NewBlockIsUnsetAndZeroLengthHasNoText) {
  Block block(4, 9);
  EXPECT_EQ(block.data, (std::vector<uint8_t>(4, 0xFF)));
  EXPECT_EQ(block.GetWord(0), 65535);
  Block empty(0, 0);
  EXPECT_EQ(empty.GetString(), u"");
  EXPECT_EQ(empty.GetUnicodeString(), u"");
}

TEST(DataBlockTest, TextRoundTrips) {
  Block block;
  // ToBytes stores UTF-8 and sets the flag in the same call; GetString decodes it back to UTF-16.
  block.ToBytes(u"Grüße €", 5);
  EXPECT_EQ(block.flag, 5u);
  EXPECT_EQ(block.len(), 11u);  // G r ü(2) ß(2) e space €(3)
  EXPECT_EQ(block.GetString(), u"Grüße €");

  // ToUnicodeBytes stores UTF-16LE code units: 'A' becomes 0x41 0x00 and é becomes 0xE9 0x00.
  block.ToUnicodeBytes(u"Aé", 6);
  EXPECT_EQ(block.data, (std::vector<uint8_t>{'A', 0, 0xE9, 0}));
  EXPECT_EQ(block.GetUnicodeString(), u"Aé");
  block.data.push_back(0x42);  // odd trailing byte is ignored
  EXPECT_EQ(block.GetUnicodeString(), u"Aé");
}

// 0xC3 needs a continuation byte and 0x28 is not one, and 0xFF can never appear in UTF-8. Decoding
// puts U+FFFD there and keeps the valid text around it.
TEST(DataBlockTest, InvalidUtf8DecodesWithReplacement) {
  Block block;
  block.data = {'a', 0xC3, 0x28, 0xFF, 'b'};
  std::u16string text = block.GetString();
  EXPECT_EQ(text.front(), u'a');
  EXPECT_EQ(text.back(), u'b');
  EXPECT_NE(text.find(u'\xFFFD'), std::u16string::npos);
}

// WriteBytes takes source, count and offset. Writing at offset 1 leaves byte 0 at 0xFF, and
// reading at offset 1 gives the little-endian 0x0201 and 0x04030201.
TEST(DataBlockTest, WordsDwordsAndWrites) {
  Block block(6, 0);
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
  block.WriteBytes(bytes, 4, 1);
  EXPECT_EQ(block.GetWord(1), 0x0201);
  EXPECT_EQ(block.GetDWORD(1), 0x04030201u);
  EXPECT_EQ(block.GetByte(0), 0xFF);
  // In a 6-byte block only offsets 4 and 5 exist, so only 0x01 and 0x02 land.
  block.WriteBytes(bytes, 4, 4);  // the part past the end is dropped
  EXPECT_EQ(block.GetWord(4), 0x0201);
  EXPECT_EQ(block.GetWord(5), 0xFF02);  // reads past the end are unset bytes
  // ReGetMemory resizes the block and refills it with 0xFF, so the 0x01 that was at offset 1 is
  // gone as well.
  block.ReGetMemory(2);
  EXPECT_EQ(block.data, (std::vector<uint8_t>{0xFF, 0xFF}));
}

// GetDataBase returns the first block in append order with an equal flag, and DelFlagData removes
// only that first match. A flag with the top bit set compares as unsigned.
TEST(KeyedBlockListTest, FirstMatchDeletionAndHighFlags) {
  KeyedBlockList list;
  list.Append(std::make_unique<Block>(1, 7));
  list.Append(std::make_unique<Block>(2, 7));
  list.Append(std::make_unique<Block>(3, 0x80000001u));
  EXPECT_EQ(ConfigPart::GetDataBase(list, 7)->len(), 1u);
  EXPECT_EQ(ConfigPart::GetDataBase(list, 0x80000001u)->len(), 3u);
  ConfigPart::DelFlagData(list, 7);
  ASSERT_NE(ConfigPart::GetDataBase(list, 7), nullptr);
  EXPECT_EQ(ConfigPart::GetDataBase(list, 7)->len(), 2u);
  ConfigPart::DelFlagData(list, 7);
  EXPECT_EQ(ConfigPart::GetDataBase(list, 7), nullptr);
  ConfigPart::DelFlagData(list, 7);  // nothing to delete
  EXPECT_EQ(list.size(), 1u);
}

// GetFlagData returns null unless asked to create. A new block is created at the given length,
// filled with 0xFF. A block that already exists is returned unchanged, and the later length of 9
// is ignored.
TEST(KeyedBlockListTest, GetFlagDataCreatesOnlyWhenAsked) {
  KeyedBlockList list;
  EXPECT_EQ(ConfigPart::GetFlagData(list, 3, false, 4), nullptr);
  Block* created = ConfigPart::GetFlagData(list, 3, true, 4);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->data, (std::vector<uint8_t>(4, 0xFF)));
  EXPECT_EQ(ConfigPart::GetFlagData(list, 3, true, 9), created);
}

// Index lookups past the end or below zero give null. Creating at index 5 appends one block at the
// end instead of padding up to 5, and the new block has flag 0.
TEST(IndexedBlockListTest, GetIndexDataAppendsAtTheEnd) {
  IndexedBlockList list;
  list.push_back(std::make_unique<Block>(1, 1));
  EXPECT_EQ(ConfigPart::GetIndexData(list, 0, false, 0)->flag, 1u);
  EXPECT_EQ(ConfigPart::GetIndexData(list, 5, false, 0), nullptr);
  EXPECT_EQ(ConfigPart::GetIndexData(list, -1, false, 0), nullptr);
  Block* created = ConfigPart::GetIndexData(list, 5, true, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].get(), created);
  EXPECT_EQ(created->flag, 0u);
}

// Widths {2, 3, 2} mean a 2-byte count (1), then each block as a 3-byte flag, a 2-byte length and
// its data.
TEST(BlockWriterTest, ListsWriteTheDocumentedBytes) {
  KeyedBlockList keyed;
  auto block = std::make_unique<Block>();
  block->ToBytes(u"ab", 0x0102);
  keyed.Append(std::move(block));
  WriteStream out;
  ConfigPart::WriteDataStrList(out, keyed, {2, 3, 2});
  EXPECT_EQ(out.Bytes(), ByteBuilder().U16(1).Block(0x0102, 3, {'a', 'b'}, 2).bytes());

  IndexedBlockList copy;
  IndexedBlockList source;
  source.push_back(std::make_unique<Block>(1, 4));
  // CopyDataList makes new blocks, so changing the source afterwards leaves the copy at its 0xFF
  // start value.
  ConfigPart::CopyDataList(source, copy);
  source[0]->data[0] = 0;
  EXPECT_EQ(copy[0]->data[0], 0xFF);  // a deep copy
}

// With every width at 1 byte, the count of 300 is cut to 255 and each length of 300 to 255, and
// only that much data is written: 1 + 255 × (1 + 1 + 255) = 65536 bytes. Reading it back gives
// exactly 255 blocks.
TEST(BlockWriterTest, OversizedCountsAndLengthsStayReadable) {
  IndexedBlockList list;
  for (int i = 0; i < 300; ++i) list.push_back(std::make_unique<Block>(300, static_cast<uint32_t>(i)));
  WriteStream out;
  ConfigPart::WriteDataList(out, list, {1, 1, 1});
  auto bytes = out.Release();
  ASSERT_EQ(bytes.size(), 1u + 255u * (1 + 1 + 255));
  ReadStream stream(bytes);
  IndexedBlockList back;
  ConfigPart::ReadDataList(stream, back, {1, 1, 1});
  EXPECT_EQ(back.size(), 255u);
  EXPECT_EQ(back[254]->flag, 254u);
  EXPECT_TRUE(stream.AtEnd());
}

}  // namespace
}  // namespace zvxpp
