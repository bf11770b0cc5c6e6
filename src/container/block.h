// Composed flags, tagged data blocks, block lists and the base of every container object.
//
// A block in the file:   flag: F bytes (absent when F is 0)
//                        len:  L bytes
//                        data: len bytes
// A block list:          count: C bytes, then count blocks of one (F, L).
// All numbers are unsigned little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/byte_stream.h"
#include "container/keyed_list.h"

namespace zvxpp {

// ---- composed flags ------------------------------------------------------------
// Three parts: b1 in bits 16-23, b2 in bits 8-15, b3 in bits 0-7; four parts
// add b4 in bits 24-31. Arguments are taken modulo 256. In stored keys 255
// in b1..b3 means "any"; b4 falls back to 0.
inline constexpr uint32_t kAnyPart = 255;

constexpr uint32_t MakeFlag(uint32_t b1, uint32_t b2, uint32_t b3) {
  return ((b1 & 0xFF) << 16) | ((b2 & 0xFF) << 8) | (b3 & 0xFF);
}
constexpr uint32_t MakeFlag(uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4) {
  return MakeFlag(b1, b2, b3) | ((b4 & 0xFF) << 24);
}
constexpr void SplitFlag(uint32_t flag, uint32_t& b1, uint32_t& b2, uint32_t& b3) {
  b1 = (flag >> 16) & 0xFF;
  b2 = (flag >> 8) & 0xFF;
  b3 = flag & 0xFF;
}
// Exchanges bits 0-7 with bits 16-23 and clears bits 24-31.
constexpr uint32_t SwapRB(uint32_t color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The keys of the four-part lookup in try order: b1..b3 fall back to 255
// ("any"), b4 falls back to 0.
std::array<uint32_t, 16> FourPartTryKeys(uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4);

// The first item of `list` under the first present key of the 16 tries, or
// nullptr. Works for every flag-keyed list (blocks, font blocks, ...).
template <class T, class KeyOf>
T* FindFourPart(const KeyedList<T, KeyOf>& list, uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) {
  if (list.empty()) return nullptr;
  for (uint32_t key : FourPartTryKeys(flag1, flag2, flag3, flag4)) {
    if (T* found = list.Find(key)) return found;
  }
  return nullptr;
}

// One block in memory. Bytes allocated without content are 0xFF, so an
// unset byte reads 255 and an unset 16-bit field 65,535. A parsed block
// refers into the buffer it was parsed from until it is changed; a copy
// owns its bytes.
class Block {
 public:
  Block() = default;
  // A block of `len` bytes of 0xFF with flag `block_flag`.
  Block(uint32_t len, uint32_t block_flag) : flag(block_flag), data(len, 0xFF) {}
  // Copies and moves carry the flag and the bytes, never the block's place
  // of storage.
  Block(const Block& other) : flag(other.flag), data(other.data) {}
  Block(Block&& other) noexcept : flag(other.flag), data(std::move(other.data)) {}
  Block& operator=(const Block& other) {
    flag = other.flag;
    data = other.data;
    return *this;
  }
  Block& operator=(Block&& other) noexcept {
    flag = other.flag;
    data = std::move(other.data);
    return *this;
  }
  ~Block() = default;
  // A block made by new is on the heap; deleting a block made by a
  // BlockArena only destroys it: its memory goes with the arena.
  static void* operator new(size_t size);
  void operator delete(Block* block, std::destroying_delete_t);

  uint32_t len() const { return static_cast<uint32_t>(data.size()); }

  void Assign(const Block& source) { *this = source; }

  // The bytes decoded as UTF-8 (malformed sequences become U+FFFD).
  std::u16string GetString() const;
  // The bytes decoded as UTF-16LE; an odd trailing byte is ignored.
  std::u16string GetUnicodeString() const;
  // Replaces the content by the UTF-8 bytes of `_text` and sets the flag.
  void ToBytes(std::u16string_view text, uint32_t new_flag);
  // Replaces the content by the UTF-16LE bytes of `_text` and sets the flag.
  void ToUnicodeBytes(std::u16string_view text, uint32_t new_flag);
  // Copies `_len` bytes to position `sPos`; the part that would fall past
  // `len()` is dropped.
  void WriteBytes(const uint8_t* bytes, uint32_t len, uint32_t pos);
  // Little-endian reads; bytes past `len()` read as 0xFF (unset).
  uint8_t GetByte(uint32_t pos) const { return pos < data.size() ? data[pos] : 0xFF; }
  uint16_t GetWord(uint32_t pos) const;
  uint32_t GetDWORD(uint32_t pos) const;
  // Replaces the buffer by `_len` bytes of 0xFF.
  void ReGetMemory(uint32_t len) { data.assign(len, 0xFF); }

  [[no_unique_address]] KeyField<uint32_t> flag = 0;  // the block's key in a keyed list

 private:
  friend class BlockArena;
  bool in_arena_ = false;  // kept in the padding of `flag`

 public:
  BlockBytes data;  // exactly len() bytes
};

// Memory for the blocks of one parse, freed with its owner, which must
// outlive every block made here (Config declares its arena before its
// lists). One allocation serves many blocks.
class BlockArena {
 public:
  BlockArena() = default;
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;

  // A new empty block in the arena's memory.
  std::unique_ptr<Block> New();

 private:
  static constexpr size_t kBlocksPerChunk = 256;
  struct alignas(Block) Slot {
    std::byte bytes[sizeof(Block)];
  };
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  size_t used_ = kBlocksPerChunk;  // slots taken in the last chunk
};

struct BlockFlag {
  uint32_t operator()(const Block& block) const { return block.flag; }
  void Watch(Block& block, KeyWatch* watch) const { block.flag.Watch(watch); }
};

// Blocks addressed by position.
using IndexedBlockList = std::vector<std::unique_ptr<Block>>;
// Blocks in file order, reachable by flag (first match).
using KeyedBlockList = KeyedList<Block, BlockFlag>;

// The widths in bytes of a block list's count, flag (0: no flag) and length
// fields; every list of the format has one, named once beside its owner.
struct ListShape {
  int count;
  int flag;
  int len;
};

// Base of every container object read from a configuration stream. Objects
// receive the stream in their Parse and keep no reference to it. Blocks
// read from a stream over a shared buffer refer into it, and blocks read
// from a stream with an arena live in it, so whoever parses keeps both as
// long as the blocks (Config does); a stream over bytes it does not
// own makes them copy, and one without an arena puts them on the heap.
class ConfigPart {
 public:
  // Most blocks a list reads once the data has run out: the rest of a stated
  // count that the data cannot supply is not materialised. The bound is the
  // data's own size (at least kMinBlocksPastEnd, at most kMaxBlocksPastEnd),
  // so that a parse costs a small multiple of its input.
  static constexpr uint32_t kMaxBlocksPastEnd = 65535;
  static constexpr uint32_t kMinBlocksPastEnd = 256;
  static uint32_t MaxBlocksPastEnd(const ReadStream& stream);
  // Most bytes a block allocates beyond what the data still holds. Lengths
  // of up to 2 bytes are always honoured in full.
  static constexpr uint32_t kMaxUnsuppliedBlockBytes = 65535;

  ConfigPart() = default;
  ConfigPart(const ConfigPart&) = delete;
  ConfigPart& operator=(const ConfigPart&) = delete;

  // ---- lookups ------------------------------------------------------------
  static Block* GetDataBase(const KeyedBlockList& source_list, uint32_t flag) { return source_list.Find(flag); }
  // The first present key of the 8 tries (b1..b3 falling back to 255).
  static Block* GetDataBase(const KeyedBlockList& source_list, uint32_t flag1, uint32_t flag2, uint32_t flag3);
  // The first present key of the 16 tries (b1..b3 falling back to 255, b4 to 0).
  static Block* GetDataBase(const KeyedBlockList& source_list, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                   uint32_t flag4);
  static Block* GetFlagData(KeyedBlockList& source_list, uint32_t flag, bool create, uint32_t len);
  static Block* GetIndexData(IndexedBlockList& list, int64_t index, bool create, uint32_t len);
  static void DelFlagData(KeyedBlockList& source_list, uint32_t flag) { source_list.RemoveFirst(flag); }

  // ---- writing ------------------------------------------------------------
  static void WriteDataBase(WriteStream& stream, const Block& data, int flag_size, int len_size);
  static void WriteDataList(WriteStream& stream, const IndexedBlockList& list, ListShape shape);
  static void WriteDataStrList(WriteStream& stream, const KeyedBlockList& source_list, ListShape shape);

  // ---- copying and releasing ------------------------------------------------
  static void CopyDataList(const IndexedBlockList& source_list, IndexedBlockList& dest_list);
  static void CopyDataStrList(const KeyedBlockList& source_list, KeyedBlockList& dest_list);
  static void FreeDataList(IndexedBlockList& list) { list.clear(); }
  static void FreeDataStrList(KeyedBlockList& source_list) { source_list.clear(); }

  static std::u16string GetUTF8Text(const uint8_t* bytes, size_t size);

  // ---- reading (advance the stream; never fail) ---------------------------
  static uint32_t ReadNumber(ReadStream& stream, int size) { return stream.ReadNumber(static_cast<size_t>(size)); }
  // Reads up to `nSize` bytes; bytes the data cannot supply are left as they are.
  static void ReadData(ReadStream& stream, uint8_t* buf, size_t size) { stream.Read(buf, size); }
  static std::unique_ptr<Block> ReadDataBase(ReadStream& stream, int flag_size, int len_size);
  static void ReadDataList(ReadStream& stream, IndexedBlockList& list, ListShape shape);
  static void ReadDataStrList(ReadStream& stream, KeyedBlockList& source_list, ListShape shape);

 protected:
  // Objects are owned and deleted as their own type, never through this
  // base, so none carries a table of virtual functions (thousands of them
  // make up a loaded configuration).
  ~ConfigPart() = default;
};

// The largest number a field of `width` bytes (1 to 4) holds.
uint32_t MaxForWidth(int width);

}  // namespace zvxpp
