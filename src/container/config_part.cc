/*
 * Implements the block layer every section shares: TPPCDataBase holds one flagged byte block,
 * BlockArena packs blocks into chunks, and TPPCBase reads, writes, looks up and copies lists of
 * blocks. Reading takes a flag and a length of the shape's widths, then that many bytes, with
 * limits so corrupt counts and lengths cannot force huge allocations or endless loops. Writing
 * mirrors reading and cuts counts and lengths to what their fields hold, so its output reads back.
 */
#include "container/config_part.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"
#include "base/utf.h"

namespace zvxpp {

// ---- TPPCDataBase ------------------------------------------------------------

std::u16string TPPCDataBase::GetString() const { return Utf8ToUtf16(data.span()); }

std::u16string TPPCDataBase::GetUnicodeString() const { return Utf16LeToString(data.span()); }

// Stores the text as UTF-8, the encoding GetString reads back, and replaces the flag.
void TPPCDataBase::ToBytes(std::u16string_view _text, uint32_t _flag) {
  std::string utf8 = Utf16ToUtf8(_text);
  data.assign(utf8.begin(), utf8.end());
  flag = _flag;
}

// Stores UTF-16LE bytes, the encoding GetUnicodeString reads back.
void TPPCDataBase::ToUnicodeBytes(std::u16string_view _text, uint32_t _flag) {
  std::string bytes = StringToUtf16Le(_text);
  data.assign(bytes.begin(), bytes.end());
  flag = _flag;
}

// Overwrites in place and never grows the block: with 10 bytes, sPos 8 and _len 5, only 2 bytes
// are copied; an sPos at or past the end copies nothing.
void TPPCDataBase::WriteBytes(const uint8_t* pBytes, uint32_t _len, uint32_t sPos) {
  if (sPos >= data.size() || pBytes == nullptr) return;
  size_t count = std::min<size_t>(_len, data.size() - sPos);
  std::memcpy(data.mutable_data() + sPos, pBytes, count);
}

namespace {

// `width` bytes from `sPos`; bytes past the block read as 0xFF (unset).
uint32_t LoadUnset(const TPPCDataBase& block, uint32_t sPos, size_t width) {
  // raw holds at most 4 bytes, so width must not exceed 4.
  uint8_t raw[4];
  for (size_t i = 0; i < width; ++i) raw[i] = block.GetByte(sPos + static_cast<uint32_t>(i));
  return LoadLittleEndian(raw, width);
}

}  // namespace

uint16_t TPPCDataBase::GetWord(uint32_t sPos) const { return static_cast<uint16_t>(LoadUnset(*this, sPos, 2)); }

uint32_t TPPCDataBase::GetDWORD(uint32_t sPos) const { return LoadUnset(*this, sPos, 4); }

void* TPPCDataBase::operator new(size_t size) { return ::operator new(size); }

// in_arena_ is read before the destructor ends the block's lifetime; arena blocks sit in chunk
// storage that BlockArena owns, so only other blocks are freed here.
void TPPCDataBase::operator delete(TPPCDataBase* block, std::destroying_delete_t) {
  const bool in_arena = block->in_arena_;
  block->~TPPCDataBase();
  if (!in_arena) ::operator delete(block);
}

std::unique_ptr<TPPCDataBase> BlockArena::New() {
  // A full chunk is followed by a fresh one; earlier chunks stay allocated, so blocks placed in
  // them keep their addresses.
  if (used_ == kBlocksPerChunk) {
    chunks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlocksPerChunk));
    used_ = 0;
  }
  auto* block = ::new (chunks_.back()[used_++].bytes) TPPCDataBase();
  block->in_arena_ = true;
  return std::unique_ptr<TPPCDataBase>(block);
}

// ---- reading -------------------------------------------------------------------

std::unique_ptr<TPPCDataBase> TPPCBase::ReadDataBase(ReadStream& stream, int nFlagSize, int nLenSize) {
  // A flag width of 0 or less means the shape has no flag field, and the flag is 0.
  uint32_t flag = nFlagSize > 0 ? stream.ReadNumber(static_cast<size_t>(nFlagSize)) : 0;
  uint32_t len = stream.ReadNumber(static_cast<size_t>(nLenSize));
  // With 10 bytes remaining and a length of 0xFFFF, the length becomes 10 +
  // kMaxUnsuppliedBlockBytes whenever that is smaller.
  size_t remaining = stream.Remaining();
  if (len > remaining && len - remaining > kMaxUnsuppliedBlockBytes) {
    // The data cannot supply this length: cap what is allocated for it.
    len = static_cast<uint32_t>(remaining + kMaxUnsuppliedBlockBytes);
  }
  auto block = stream.Arena() != nullptr ? stream.Arena()->New() : std::make_unique<TPPCDataBase>();
  block->flag = flag;
  block->data = stream.ReadBlockBytes(len);  // bytes the data cannot supply stay unset
  return block;
}

// The stream's size, raised to kMinBlocksPastEnd or lowered to kMaxBlocksPastEnd.
uint32_t TPPCBase::MaxBlocksPastEnd(const ReadStream& stream) {
  const size_t bound = std::clamp<size_t>(stream.Size(), kMinBlocksPastEnd, kMaxBlocksPastEnd);
  return static_cast<uint32_t>(bound);
}

// How many of `count` blocks of `shape` the rest of the data can hold.
static size_t SuppliedBlocks(const ReadStream& stream, uint32_t count, ListShape shape) {
  // Each block takes at least its flag and length fields: with shape {1, 1, 2} and 10 bytes left,
  // a count of 200 reserves room for 3. The max with 1 keeps a zero-width shape from dividing by
  // zero.
  return std::min<size_t>(count, stream.Remaining() / static_cast<size_t>(std::max(shape.flag + shape.len, 1)));
}

void TPPCBase::ReadDataList(ReadStream& stream, IndexedBlockList& list, ListShape shape) {
  uint32_t count = ReadNumber(stream, shape.count);
  list.reserve(list.size() + SuppliedBlocks(stream, count, shape));
  const uint32_t max_past_end = MaxBlocksPastEnd(stream);
  uint32_t past_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // past_end counts only blocks begun with the stream already at its end; once it passes the
    // bound the rest of the count is dropped.
    if (stream.AtEnd() && ++past_end > max_past_end) break;
    list.push_back(ReadDataBase(stream, shape.flag, shape.len));
  }
}

void TPPCBase::ReadDataStrList(ReadStream& stream, KeyedBlockList& sList, ListShape shape) {
  uint32_t count = ReadNumber(stream, shape.count);
  sList.reserve(sList.size() + SuppliedBlocks(stream, count, shape));
  const uint32_t max_past_end = MaxBlocksPastEnd(stream);
  uint32_t past_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (stream.AtEnd() && ++past_end > max_past_end) break;
    sList.Append(ReadDataBase(stream, shape.flag, shape.len));
  }
}

std::u16string TPPCBase::GetUTF8Text(const uint8_t* pBytes, size_t nSize) {
  return Utf8ToUtf16(std::span<const uint8_t>(pBytes, nSize));
}

// ---- lookups -------------------------------------------------------------------

TPPCDataBase* TPPCBase::GetDataBase(const KeyedBlockList& sList, uint32_t flag1, uint32_t flag2,
                                    uint32_t flag3) {
  // Keys run from exact, through one kAnyPart, then two, to all three; the first key present wins.
  if (sList.empty()) return nullptr;
  const uint32_t a = kAnyPart;
  const uint32_t tries[8] = {
      MakeFlag(flag1, flag2, flag3), MakeFlag(a, flag2, flag3), MakeFlag(flag1, a, flag3),
      MakeFlag(flag1, flag2, a),     MakeFlag(a, a, flag3),     MakeFlag(flag1, a, a),
      MakeFlag(a, flag2, a),         MakeFlag(a, a, a),
  };
  for (uint32_t key : tries) {
    if (TPPCDataBase* found = sList.Find(key)) return found;
  }
  return nullptr;
}

// The fourth part is never made kAnyPart, only 0; the keys run from the exact key to (any, any,
// any, 0).
std::array<uint32_t, 16> FourPartTryKeys(uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) {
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

TPPCDataBase* TPPCBase::GetDataBase(const KeyedBlockList& sList, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                    uint32_t flag4) {
  return FindFourPart(sList, flag1, flag2, flag3, flag4);
}

TPPCDataBase* TPPCBase::GetFlagData(KeyedBlockList& sList, uint32_t nFlag, bool isCreate, uint32_t nLen) {
  // An existing block is returned even when isCreate is set; a created block is appended and owned
  // by the list.
  if (TPPCDataBase* found = sList.Find(nFlag)) return found;
  if (!isCreate) return nullptr;
  return &sList.Append(std::make_unique<TPPCDataBase>(nLen, nFlag));
}

TPPCDataBase* TPPCBase::GetIndexData(IndexedBlockList& list, int64_t nIndex, bool isCreate, uint32_t nLen) {
  // A new block goes to the end, not to nIndex: index 7 of a 3-block list creates index 3.
  // Negative indexes never match.
  if (nIndex >= 0 && static_cast<uint64_t>(nIndex) < list.size()) return list[static_cast<size_t>(nIndex)].get();
  if (!isCreate) return nullptr;
  list.push_back(std::make_unique<TPPCDataBase>(nLen, 0));
  return list.back().get();
}

// ---- writing -------------------------------------------------------------------

uint32_t MaxForWidth(int width) {
  // Width 1 gives 255, 2 gives 65535, 3 gives 16777215; widths of 4 or more skip the shift, which
  // would be undefined at 32.
  return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

// A count or length that does not fit its field is cut to the largest value
// that does, and only that many blocks or bytes are written, so the stream
// stays readable.
void TPPCBase::WriteDataBase(WriteStream& stream, const TPPCDataBase& pData, int nFlagSize, int nLenSize) {
  if (nFlagSize > 0) stream.WriteNumber(pData.flag, static_cast<size_t>(nFlagSize));
  // A 70000-byte block under a 2-byte length writes 65535 and only its first 65535 bytes.
  uint32_t len = std::min(pData.len(), MaxForWidth(nLenSize));
  stream.WriteNumber(len, static_cast<size_t>(nLenSize));
  stream.Write(pData.data.data(), len);
}

void TPPCBase::WriteDataList(WriteStream& stream, const IndexedBlockList& list, ListShape shape) {
  // With a 1-byte count, a 300-block list writes 255 and its first 255 blocks.
  uint32_t count = static_cast<uint32_t>(std::min<size_t>(list.size(), MaxForWidth(shape.count)));
  stream.WriteNumber(count, static_cast<size_t>(shape.count));
  for (uint32_t i = 0; i < count; ++i) WriteDataBase(stream, *list[i], shape.flag, shape.len);
}

void TPPCBase::WriteDataStrList(WriteStream& stream, const KeyedBlockList& sList, ListShape shape) {
  uint32_t count = static_cast<uint32_t>(std::min<size_t>(sList.size(), MaxForWidth(shape.count)));
  stream.WriteNumber(count, static_cast<size_t>(shape.count));
  for (uint32_t i = 0; i < count; ++i) WriteDataBase(stream, sList[i], shape.flag, shape.len);
}

// ---- copying -------------------------------------------------------------------

// Both copies are by position over the source's size at entry, so copying a
// list onto itself doubles it instead of running on forever.
void TPPCBase::CopyDataList(const IndexedBlockList& sList, IndexedBlockList& dList) {
  const size_t count = sList.size();
  // Each copy is a new block from make_unique, not from an arena.
  for (size_t i = 0; i < count; ++i) dList.push_back(std::make_unique<TPPCDataBase>(*sList[i]));
}

void TPPCBase::CopyDataStrList(const KeyedBlockList& sList, KeyedBlockList& dList) {
  const size_t count = sList.size();
  for (size_t i = 0; i < count; ++i) dList.Append(std::make_unique<TPPCDataBase>(sList[i]));
}

}  // namespace zvxpp
