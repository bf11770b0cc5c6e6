/*
 * Block carries a flag and a byte buffer, with text and little-endian accessors. ConfigPart reads
 * each block from a ReadStream as an optional flag, a length and the bytes, in lists whose count
 * comes first. It writes them back the same way, with counts and lengths cut to their field
 * widths, and looks blocks up by flag key with wildcard fallbacks. Blocks may be built in a
 * BlockArena, and the destroying delete lets one unique_ptr type release arena and heap blocks
 * alike.
 */
#include "container/block.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"
#include "base/utf.h"

namespace zvxpp {

// ---- Block ------------------------------------------------------------

std::u16string Block::GetString() const { return Utf8ToUtf16(data.span()); }

std::u16string Block::GetUnicodeString() const { return Utf16LeToString(data.span()); }

// Going through UTF-8 replaces lone surrogates with U+FFFD, and the flag is replaced along with
// the data.
void Block::ToBytes(std::u16string_view text, uint32_t new_flag) {
  std::string utf8 = Utf16ToUtf8(text);
  data.assign(utf8.begin(), utf8.end());
  flag = new_flag;
}

void Block::ToUnicodeBytes(std::u16string_view text, uint32_t new_flag) {
  std::string bytes = StringToUtf16Le(text);
  data.assign(bytes.begin(), bytes.end());
  flag = new_flag;
}

void Block::WriteBytes(const uint8_t* bytes, uint32_t len, uint32_t pos) {
  // Never grows the block. A write at or past the end, or with no bytes, does nothing, and one
  // that runs over is cut. Example: size 10, pos 8 and len 5 copy 2 bytes.
  if (pos >= data.size() || bytes == nullptr) return;
  size_t count = std::min<size_t>(len, data.size() - pos);
  std::memcpy(data.mutable_data() + pos, bytes, count);
}

namespace {

// `width` bytes from `sPos`; bytes past the block read as 0xFF (unset).
uint32_t LoadUnset(const Block& block, uint32_t pos, size_t width) {
  uint8_t raw[4];
  for (size_t i = 0; i < width; ++i) raw[i] = block.GetByte(pos + static_cast<uint32_t>(i));
  return LoadLittleEndian(raw, width);
}

}  // namespace

uint16_t Block::GetWord(uint32_t pos) const { return static_cast<uint16_t>(LoadUnset(*this, pos, 2)); }

uint32_t Block::GetDWORD(uint32_t pos) const { return LoadUnset(*this, pos, 4); }

void* Block::operator new(size_t size) { return ::operator new(size); }

void Block::operator delete(Block* block, std::destroying_delete_t) {
  // in_arena_ is read before the destructor runs because the object must not be touched after it.
  // Arena blocks only have their destructor run, and their storage stays with the chunk.
  const bool in_arena = block->in_arena_;
  block->~Block();
  if (!in_arena) ::operator delete(block);
}

std::unique_ptr<Block> BlockArena::New() {
  // When the current chunk is full a new one is added. Older chunks stay in chunks_, so blocks
  // already handed out never move.
  if (used_ == kBlocksPerChunk) {
    chunks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlocksPerChunk));
    used_ = 0;
  }
  // Placement new constructs the Block in slot bytes that make_unique_for_overwrite left
  // uninitialized.
  auto* block = ::new (chunks_.back()[used_++].bytes) Block();
  block->in_arena_ = true;
  return std::unique_ptr<Block>(block);
}

// ---- reading -------------------------------------------------------------------

std::unique_ptr<Block> ConfigPart::ReadDataBase(ReadStream& stream, int flag_size, int len_size) {
  // A flag width of 0 means the list has no flag field, and every block's flag is 0.
  uint32_t flag = flag_size > 0 ? stream.ReadNumber(static_cast<size_t>(flag_size)) : 0;
  uint32_t len = stream.ReadNumber(static_cast<size_t>(len_size));
  size_t remaining = stream.Remaining();
  // Example: with 10 bytes left and a len of 1,000,000, len becomes 10 plus
  // kMaxUnsuppliedBlockBytes, so a bad length cannot ask for a huge buffer.
  if (len > remaining && len - remaining > kMaxUnsuppliedBlockBytes) {
    // The data cannot supply this length: cap what is allocated for it.
    len = static_cast<uint32_t>(remaining + kMaxUnsuppliedBlockBytes);
  }
  auto block = stream.Arena() != nullptr ? stream.Arena()->New() : std::make_unique<Block>();
  block->flag = flag;
  block->data = stream.ReadBlockBytes(len);  // bytes the data cannot supply stay unset
  return block;
}

uint32_t ConfigPart::MaxBlocksPastEnd(const ReadStream& stream) {
  // The number of blocks allowed past the end of the data grows with the stream size, kept between
  // kMinBlocksPastEnd and kMaxBlocksPastEnd.
  const size_t bound = std::clamp<size_t>(stream.Size(), kMinBlocksPastEnd, kMaxBlocksPastEnd);
  return static_cast<uint32_t>(bound);
}

// How many of `count` blocks of `shape` the rest of the data can hold.
static size_t SuppliedBlocks(const ReadStream& stream, uint32_t count, ListShape shape) {
  // Reserves only what the remaining bytes could hold, so a huge count allocates nothing extra.
  // The max with 1 avoids division by zero when both widths are 0. Example: 100 bytes left with
  // flag 1 and len 4 allow at most 20.
  return std::min<size_t>(count, stream.Remaining() / static_cast<size_t>(std::max(shape.flag + shape.len, 1)));
}

void ConfigPart::ReadDataList(ReadStream& stream, IndexedBlockList& list, ListShape shape) {
  uint32_t count = ReadNumber(stream, shape.count);
  list.reserve(list.size() + SuppliedBlocks(stream, count, shape));
  const uint32_t max_past_end = MaxBlocksPastEnd(stream);
  uint32_t past_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Blocks are still appended after the data ends, up to max_past_end of them, and then the loop
    // stops, so a corrupt count cannot run on.
    if (stream.AtEnd() && ++past_end > max_past_end) break;
    list.push_back(ReadDataBase(stream, shape.flag, shape.len));
  }
}

void ConfigPart::ReadDataStrList(ReadStream& stream, KeyedBlockList& source_list, ListShape shape) {
  uint32_t count = ReadNumber(stream, shape.count);
  source_list.reserve(source_list.size() + SuppliedBlocks(stream, count, shape));
  const uint32_t max_past_end = MaxBlocksPastEnd(stream);
  uint32_t past_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (stream.AtEnd() && ++past_end > max_past_end) break;
    // Same bounds as ReadDataList, with each block appended to the keyed list instead.
    source_list.Append(ReadDataBase(stream, shape.flag, shape.len));
  }
}

std::u16string ConfigPart::GetUTF8Text(const uint8_t* bytes, size_t size) {
  return Utf8ToUtf16(std::span<const uint8_t>(bytes, size));
}

// ---- lookups -------------------------------------------------------------------

Block* ConfigPart::GetDataBase(const KeyedBlockList& source_list, uint32_t flag1, uint32_t flag2,
                                    uint32_t flag3) {
  if (source_list.empty()) return nullptr;
  const uint32_t a = kAnyPart;
  // Keys run from the exact one to all three parts wildcarded, and the first block found wins.
  // Example: for (1, 2, 3) with only MakeFlag(kAnyPart, 2, 3) present, the second try finds it.
  const uint32_t tries[8] = {
      MakeFlag(flag1, flag2, flag3), MakeFlag(a, flag2, flag3), MakeFlag(flag1, a, flag3),
      MakeFlag(flag1, flag2, a),     MakeFlag(a, a, flag3),     MakeFlag(flag1, a, a),
      MakeFlag(a, flag2, a),         MakeFlag(a, a, a),
  };
  for (uint32_t key : tries) {
    if (Block* found = source_list.Find(key)) return found;
  }
  return nullptr;
}

std::array<uint32_t, 16> FourPartTryKeys(uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) {
  // Sixteen keys from most to least exact. A loosened part becomes kAnyPart for the first three
  // and 0 for the fourth, so the last key has every part loose.
  const uint32_t a = kAnyPart;
  return {
      MakeFlag(flag1, flag2, flag3, flag4), MakeFlag(a, flag2, flag3, flag4), MakeFlag(flag1, a, flag3, flag4),
      MakeFlag(flag1, flag2, a, flag4),     MakeFlag(flag1, flag2, flag3, 0), MakeFlag(a, a, flag3, flag4),
      MakeFlag(flag1, a, a, flag4),         MakeFlag(flag1, flag2, a, 0),     MakeFlag(a, flag2, a, flag4),
      MakeFlag(flag1, a, flag3, 0),         MakeFlag(a, flag2, flag3, 0),     MakeFlag(a, a, a, flag4),
      MakeFlag(a, a, flag3, 0),             MakeFlag(a, flag2, a, 0),         MakeFlag(flag1, a, a, 0),
      MakeFlag(a, a, a, 0),
  };
}

Block* ConfigPart::GetDataBase(const KeyedBlockList& source_list, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                    uint32_t flag4) {
  return FindFourPart(source_list, flag1, flag2, flag3, flag4);
}

Block* ConfigPart::GetFlagData(KeyedBlockList& source_list, uint32_t flag, bool create, uint32_t len) {
  if (Block* found = source_list.Find(flag)) return found;
  if (!create) return nullptr;
  // With create, a missing flag gets a new block of len bytes carrying that flag, appended to the
  // list.
  return &source_list.Append(std::make_unique<Block>(len, flag));
}

Block* ConfigPart::GetIndexData(IndexedBlockList& list, int64_t index, bool create, uint32_t len) {
  if (index >= 0 && static_cast<uint64_t>(index) < list.size()) return list[static_cast<size_t>(index)].get();
  if (!create) return nullptr;
  // The new block goes at the end, not at `index`: with two blocks, index 5 yields a block at
  // position 2. A negative index also appends.
  list.push_back(std::make_unique<Block>(len, 0));
  return list.back().get();
}

// ---- writing -------------------------------------------------------------------

uint32_t MaxForWidth(int width) {
  // Width 1 gives 255, 2 gives 65535 and 3 gives 16777215; 4 or more is handled apart because
  // shifting 1u by 32 is undefined. Width 0 gives 0.
  return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

// A count or length that does not fit its field is cut to the largest value
// that does, and only that many blocks or bytes are written, so the stream
// stays readable.
void ConfigPart::WriteDataBase(WriteStream& stream, const Block& data, int flag_size, int len_size) {
  if (flag_size > 0) stream.WriteNumber(data.flag, static_cast<size_t>(flag_size));
  // Writes len and then exactly len bytes, so a cut length still matches the bytes that follow.
  // Example: 70000 bytes with a 2-byte length write 65535.
  uint32_t len = std::min(data.len(), MaxForWidth(len_size));
  stream.WriteNumber(len, static_cast<size_t>(len_size));
  stream.Write(data.data.data(), len);
}

void ConfigPart::WriteDataList(WriteStream& stream, const IndexedBlockList& list, ListShape shape) {
  // Example: 300 blocks with a one-byte count write 255 and leave the rest out.
  uint32_t count = static_cast<uint32_t>(std::min<size_t>(list.size(), MaxForWidth(shape.count)));
  stream.WriteNumber(count, static_cast<size_t>(shape.count));
  for (uint32_t i = 0; i < count; ++i) WriteDataBase(stream, *list[i], shape.flag, shape.len);
}

void ConfigPart::WriteDataStrList(WriteStream& stream, const KeyedBlockList& source_list, ListShape shape) {
  uint32_t count = static_cast<uint32_t>(std::min<size_t>(source_list.size(), MaxForWidth(shape.count)));
  stream.WriteNumber(count, static_cast<size_t>(shape.count));
  for (uint32_t i = 0; i < count; ++i) WriteDataBase(stream, source_list[i], shape.flag, shape.len);
}

// ---- copying -------------------------------------------------------------------

// Both copies are by position over the source's size at entry, so copying a
// list onto itself doubles it instead of running on forever.
void ConfigPart::CopyDataList(const IndexedBlockList& source_list, IndexedBlockList& dest_list) {
  const size_t count = source_list.size();
  // Each block is copied into a new Block made by make_unique, outside any arena, keeping its flag
  // and bytes.
  for (size_t i = 0; i < count; ++i) dest_list.push_back(std::make_unique<Block>(*source_list[i]));
}

void ConfigPart::CopyDataStrList(const KeyedBlockList& source_list, KeyedBlockList& dest_list) {
  const size_t count = source_list.size();
  for (size_t i = 0; i < count; ++i) dest_list.Append(std::make_unique<Block>(source_list[i]));
}

}  // namespace zvxpp
