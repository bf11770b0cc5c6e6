// Icons placed on a PM window, kept per four-part flag.
//
// Encoding: key count (2 bytes); per key: flag (4 bytes), then an item list
// (count 2, no flag, length 2), one block per icon item.
// Icon item, 20 bytes when created (0xFF): 0-1 image index, 2-3 left,
// 4-5 top, 6-7 width, 8-9 height, 10-19 not interpreted; each field is an
// unsigned 16-bit value, 65,535 when unset.
#pragma once

#include <cstdint>

#include "container/flag_groups.h"
#include "container/block.h"

namespace zvxpp {

class IconBlock : public ConfigPart {
 public:
  static constexpr uint32_t kItemLen = 20;
  static constexpr uint16_t kUnset = 0xFFFF;
  using IconList = FlagGroupList<IndexedBlockList>;

  IconBlock() = default;

  // Reads the encoding above.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;

  // The item list kept under `nFlag`, or nullptr.
  IndexedBlockList* GetIcons(uint32_t flag) const;
  // The item at `nIndex` under `nFlag`. With `isCreate`, a missing list is
  // added and a missing item is appended at the end (whatever `nIndex` was)
  // as 20 bytes of 0xFF; otherwise nullptr.
  Block* GetIcon(uint32_t flag, int64_t index, bool create);
  // `nIndex` -1 removes the whole list under `nFlag`; otherwise the item at
  // `nIndex`. Nothing happens when the key or the position does not exist.
  void DelIcon(uint32_t flag, int64_t index);

  // Fields of the item at `nIndex` under `nFlag`; 65,535 when there is none.
  uint16_t GetImageIndex(uint32_t flag, int64_t index) const { return GetField(flag, index, 0); }
  uint16_t GetLeft(uint32_t flag, int64_t index) const { return GetField(flag, index, 2); }
  uint16_t GetTop(uint32_t flag, int64_t index) const { return GetField(flag, index, 4); }
  uint16_t GetWidth(uint32_t flag, int64_t index) const { return GetField(flag, index, 6); }
  uint16_t GetHeight(uint32_t flag, int64_t index) const { return GetField(flag, index, 8); }

  // Store the low 16 bits of `sNum` into the item, created as by GetIcon.
  void SetImageIndex(int64_t num, uint32_t flag, int64_t index) { SetField(num, flag, index, 0); }
  void SetLeft(int64_t num, uint32_t flag, int64_t index) { SetField(num, flag, index, 2); }
  void SetTop(int64_t num, uint32_t flag, int64_t index) { SetField(num, flag, index, 4); }
  void SetWidth(int64_t num, uint32_t flag, int64_t index) { SetField(num, flag, index, 6); }
  void SetHeight(int64_t num, uint32_t flag, int64_t index) { SetField(num, flag, index, 8); }

  // Items under `nFlag`; 0 when the key is absent.
  int32_t GetCountFromFlag(uint32_t flag) const;

  // Appends a copy of every item list of `Source` under the same key.
  void Assign(const IconBlock& source);
  // Each item i under `sFlag` is copied onto item i under `dFlag` (created
  // as by GetIcon).
  void AssignTo(uint32_t source_flag, uint32_t dest_flag);

  const uint32_t item_length_ = kItemLen;
  IconList icon_list_;

 private:
  uint16_t GetField(uint32_t flag, int64_t index, uint32_t offset) const;
  void SetField(int64_t num, uint32_t flag, int64_t index, uint32_t offset);
};

}  // namespace zvxpp
