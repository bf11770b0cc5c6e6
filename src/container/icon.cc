/*
 * Reads, writes and edits icon items grouped under four-part flags. Each key holds an indexed list
 * of blocks whose unsigned 16-bit little-endian fields the Get and Set helpers reach by byte
 * offset. GetIcon is the one path that creates keys and items. SetField and AssignTo both go
 * through it, so every created item has item_length_ bytes.
 */
#include "container/icon.h"

#include <algorithm>
#include <memory>

#include "base/coding.h"

namespace zvxpp {
namespace {
constexpr int kKeyCountBytes = 2;
constexpr int kFlagBytes = 4;
// A 2-byte count, no per-item flag, and 2-byte item lengths.
constexpr ListShape kItemList{2, 0, 2};
}  // namespace

void IconBlock::Parse(ReadStream& stream) {
  const uint32_t keys = ReadNumber(stream, kKeyCountBytes);
  // A key takes at least six bytes: keys past the end of the data carry nothing.
  for (uint32_t i = 0; i < keys && !stream.AtEnd(); ++i) {
    // The key's flag is read before the item list it keys.
    auto& group = icon_list_.Append(std::make_unique<FlagGroup<IndexedBlockList>>(ReadNumber(stream, kFlagBytes)));
    ReadDataList(stream, group.value, kItemList);
  }
}

void IconBlock::SaveToStream(WriteStream& stream) const {
  // Keys beyond what the 2-byte count can hold are not written, which keeps the count in step with
  // the data that follows.
  const size_t keys = std::min<size_t>(icon_list_.size(), MaxForWidth(kKeyCountBytes));
  stream.WriteNumber(static_cast<uint32_t>(keys), kKeyCountBytes);
  for (size_t i = 0; i < keys; ++i) {
    stream.WriteNumber(icon_list_[i].flag, kFlagBytes);
    WriteDataList(stream, icon_list_[i].value, kItemList);
  }
}

IndexedBlockList* IconBlock::GetIcons(uint32_t flag) const {
  auto* group = icon_list_.Find(flag);
  return group == nullptr ? nullptr : &group->value;
}

Block* IconBlock::GetIcon(uint32_t flag, int64_t index, bool create) {
  IndexedBlockList* items = GetIcons(flag);
  if (items == nullptr) {
    if (!create) return nullptr;
    items = &icon_list_.Append(std::make_unique<FlagGroup<IndexedBlockList>>(flag)).value;
  }
  // With create set, a missing key has just been added, and GetIndexData supplies a missing item
  // of item_length_ bytes.
  return GetIndexData(*items, index, create, item_length_);
}

void IconBlock::DelIcon(uint32_t flag, int64_t index) {
  // Index -1 is the sentinel for removing the whole key; any other negative or out-of-range index
  // does nothing.
  if (index == -1) {
    icon_list_.RemoveFirst(flag);
    return;
  }
  IndexedBlockList* items = GetIcons(flag);
  if (items == nullptr || index < 0 || static_cast<uint64_t>(index) >= items->size()) return;
  items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
}

uint16_t IconBlock::GetField(uint32_t flag, int64_t index, uint32_t offset) const {
  const IndexedBlockList* items = GetIcons(flag);
  // For example, GetLeft on a key with two items and index 2 returns 65,535, the same value as an
  // unset field.
  if (items == nullptr || index < 0 || static_cast<uint64_t>(index) >= items->size()) return kUnset;
  return (*items)[static_cast<size_t>(index)]->GetWord(offset);
}

void IconBlock::SetField(int64_t num, uint32_t flag, int64_t index, uint32_t offset) {
  Block* item = GetIcon(flag, index, true);
  // An item read shorter than the field is lengthened (new bytes unset), so
  // the value set is the value read back.
  if (item->len() < offset + 2) item->data.resize(offset + 2, 0xFF);
  // The value is truncated to 16 bits and stored low byte first; num 70000 becomes 70000 & 0xFFFF
  // = 4464, written as bytes 0x70, 0x11 at offset.
  uint8_t bytes[2];
  StoreLittleEndian(bytes, static_cast<uint32_t>(num & 0xFFFF), 2);
  item->WriteBytes(bytes, 2, offset);
}

int32_t IconBlock::GetCountFromFlag(uint32_t flag) const {
  const IndexedBlockList* items = GetIcons(flag);
  return items == nullptr ? 0 : static_cast<int32_t>(items->size());
}

void IconBlock::Assign(const IconBlock& source) {
  // Groups are appended under the source's flags without merging; if this block already has one of
  // those keys, its earlier group still answers lookups.
  const size_t keys = source.icon_list_.size();
  for (size_t i = 0; i < keys; ++i) {
    auto group = std::make_unique<FlagGroup<IndexedBlockList>>(source.icon_list_[i].flag);
    CopyDataList(source.icon_list_[i].value, group->value);
    icon_list_.Append(std::move(group));
  }
}

void IconBlock::AssignTo(uint32_t source_flag, uint32_t dest_flag) {
  const IndexedBlockList* source = GetIcons(source_flag);
  if (source == nullptr || source_flag == dest_flag) return;
  for (size_t i = 0; i < source->size(); ++i) {
    // Missing destination items are appended one at a time in order, so source item i lands at
    // position i; destination items beyond the source's count are kept.
    GetIcon(dest_flag, static_cast<int64_t>(i), true)->data = (*source)[i]->data;
  }
}

}  // namespace zvxpp
