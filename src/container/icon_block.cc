/*
 * Reads, writes and edits TPPCIcon items kept per four-part flag in F_IconList. Each flag holds an
 * indexed list of blocks whose unsigned 16-bit little-endian fields the getters and setters reach
 * by byte offset. GetIcon is the only place keys and items are created; SetField and AssignTo rely
 * on it, so new items always have F_ItemLen bytes.
 */
#include "container/icon_block.h"

#include <algorithm>
#include <memory>

#include "base/coding.h"

namespace zvxpp {
namespace {
constexpr int kKeyCountBytes = 2;
constexpr int kFlagBytes = 4;
// Item lists use a 2-byte count, no flag per item, and 2-byte lengths.
constexpr ListShape kItemList{2, 0, 2};
}  // namespace

void TPPCIcon::Parse(ReadStream& stream) {
  const uint32_t keys = ReadNumber(stream, kKeyCountBytes);
  // A key takes at least six bytes: keys past the end of the data carry nothing.
  for (uint32_t i = 0; i < keys && !stream.AtEnd(); ++i) {
    // Each key's 4-byte flag comes before its item list, so it is read first.
    auto& group = F_IconList.Append(std::make_unique<FlagGroup<IndexedBlockList>>(ReadNumber(stream, kFlagBytes)));
    ReadDataList(stream, group.value, kItemList);
  }
}

void TPPCIcon::SaveToStream(WriteStream& stream) const {
  // Keys past the 2-byte count's maximum are dropped on write, so the count never disagrees with
  // the data after it.
  const size_t keys = std::min<size_t>(F_IconList.size(), MaxForWidth(kKeyCountBytes));
  stream.WriteNumber(static_cast<uint32_t>(keys), kKeyCountBytes);
  for (size_t i = 0; i < keys; ++i) {
    stream.WriteNumber(F_IconList[i].flag, kFlagBytes);
    WriteDataList(stream, F_IconList[i].value, kItemList);
  }
}

IndexedBlockList* TPPCIcon::GetIcons(uint32_t nFlag) const {
  auto* group = F_IconList.Find(nFlag);
  return group == nullptr ? nullptr : &group->value;
}

TPPCDataBase* TPPCIcon::GetIcon(uint32_t nFlag, int64_t nIndex, bool isCreate) {
  IndexedBlockList* items = GetIcons(nFlag);
  if (items == nullptr) {
    if (!isCreate) return nullptr;
    items = &F_IconList.Append(std::make_unique<FlagGroup<IndexedBlockList>>(nFlag)).value;
  }
  // With isCreate set, a missing key has just been added, and GetIndexData supplies a missing item
  // of F_ItemLen bytes.
  return GetIndexData(*items, nIndex, isCreate, F_ItemLen);
}

void TPPCIcon::DelIcon(uint32_t nFlag, int64_t nIndex) {
  // nIndex -1 removes the whole key; other negative or out-of-range indices are ignored.
  if (nIndex == -1) {
    F_IconList.RemoveFirst(nFlag);
    return;
  }
  IndexedBlockList* items = GetIcons(nFlag);
  if (items == nullptr || nIndex < 0 || static_cast<uint64_t>(nIndex) >= items->size()) return;
  items->erase(items->begin() + static_cast<std::ptrdiff_t>(nIndex));
}

uint16_t TPPCIcon::GetField(uint32_t nFlag, int64_t nIndex, uint32_t offset) const {
  const IndexedBlockList* items = GetIcons(nFlag);
  // A missing key or bad index returns kUnset; index 5 on a three-item list, for example, gives
  // 65,535.
  if (items == nullptr || nIndex < 0 || static_cast<uint64_t>(nIndex) >= items->size()) return kUnset;
  return (*items)[static_cast<size_t>(nIndex)]->GetWord(offset);
}

void TPPCIcon::SetField(int64_t sNum, uint32_t nFlag, int64_t nIndex, uint32_t offset) {
  TPPCDataBase* item = GetIcon(nFlag, nIndex, true);
  // An item read shorter than the field is lengthened (new bytes unset), so
  // the value set is the value read back.
  if (item->len() < offset + 2) item->data.resize(offset + 2, 0xFF);
  // Only the low 16 bits are kept, stored little-endian; sNum -1 becomes 0xFFFF, which reads back
  // the same as an unset field.
  uint8_t bytes[2];
  StoreLittleEndian(bytes, static_cast<uint32_t>(sNum & 0xFFFF), 2);
  item->WriteBytes(bytes, 2, offset);
}

int32_t TPPCIcon::GetCountFromFlag(uint32_t nFlag) const {
  const IndexedBlockList* items = GetIcons(nFlag);
  return items == nullptr ? 0 : static_cast<int32_t>(items->size());
}

void TPPCIcon::Assign(const TPPCIcon& Source) {
  // Source groups are appended under their own flags without merging, so a key this block already
  // has keeps answering lookups with its earlier group.
  const size_t keys = Source.F_IconList.size();
  for (size_t i = 0; i < keys; ++i) {
    auto group = std::make_unique<FlagGroup<IndexedBlockList>>(Source.F_IconList[i].flag);
    CopyDataList(Source.F_IconList[i].value, group->value);
    F_IconList.Append(std::move(group));
  }
}

void TPPCIcon::AssignTo(uint32_t sFlag, uint32_t dFlag) {
  const IndexedBlockList* source = GetIcons(sFlag);
  if (source == nullptr || sFlag == dFlag) return;
  for (size_t i = 0; i < source->size(); ++i) {
    // Destination items are created in index order, so item i of sFlag always overwrites position
    // i of dFlag; any extra items under dFlag are left untouched.
    GetIcon(dFlag, static_cast<int64_t>(i), true)->data = (*source)[i]->data;
  }
}

}  // namespace zvxpp
