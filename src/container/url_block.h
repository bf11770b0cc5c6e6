// The URL block of a promotion node.
//
//   UrlList   count 2 bytes; per entry: flag 3, len 2, UTF-8 URL
//   TypeList  count 1 byte;  per entry: len 1, UTF-8 type words ("a;b;c")
//
// URL entries are keyed by a three-part flag (language index, licence kind,
// user kind; 255 means any). Only type entry 0 is used by the content side.
#pragma once

#include <cstdint>

#include "container/block.h"

namespace zvxpp {

class UrlBlock : public ConfigPart {
 public:
  static constexpr ListShape kUrlList{2, 3, 2};
  static constexpr ListShape kTypeList{1, 0, 1};

  UrlBlock() = default;

  // Reads both lists from `stream`, appending to what is held.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;
  // Appends deep copies of the source's entries; nothing is removed first.
  void Assign(const UrlBlock& source);

  // The first URL entry with `nFlag`; appends an empty one when there is
  // none, so the answer is never null. Owned by the block.
  Block* GetUrl(uint32_t flag);
  void DelUrl(uint32_t flag);
  // The type entry at `nIndex`; otherwise, with `isCreate`, a new empty
  // entry appended at the end (whatever `nIndex` was); otherwise null.
  Block* GetType(int64_t index, bool create);
  // Removes the type entry at `nIndex` when that position exists.
  void DelType(int64_t index);

  const KeyedBlockList& UrlList() const { return url_list_; }
  KeyedBlockList& UrlList() { return url_list_; }
  const IndexedBlockList& TypeList() const { return type_list_; }
  IndexedBlockList& TypeList() { return type_list_; }

 private:
  KeyedBlockList url_list_;
  IndexedBlockList type_list_;
};

}  // namespace zvxpp
