// The URL block of a promotion node.
//
//   UrlList   count 2 bytes; per entry: flag 3, len 2, UTF-8 URL
//   TypeList  count 1 byte;  per entry: len 1, UTF-8 type words ("a;b;c")
//
// URL entries are keyed by a three-part flag (language index, licence kind,
// user kind; 255 means any). Only type entry 0 is used by the content side.
#pragma once

#include <cstdint>

#include "container/config_part.h"

namespace zvxpp {

class TPPCUrl : public TPPCBase {
 public:
  static constexpr ListShape kUrlList{2, 3, 2};
  static constexpr ListShape kTypeList{1, 0, 1};

  TPPCUrl() = default;

  // Reads both lists from `stream`, appending to what is held.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;
  // Appends deep copies of the source's entries; nothing is removed first.
  void Assign(const TPPCUrl& Source);

  // The first URL entry with `nFlag`; appends an empty one when there is
  // none, so the answer is never null. Owned by the block.
  TPPCDataBase* GetUrl(uint32_t nFlag);
  void DelUrl(uint32_t nFlag);
  // The type entry at `nIndex`; otherwise, with `isCreate`, a new empty
  // entry appended at the end (whatever `nIndex` was); otherwise null.
  TPPCDataBase* GetType(int64_t nIndex, bool isCreate);
  // Removes the type entry at `nIndex` when that position exists.
  void DelType(int64_t nIndex);

  const KeyedBlockList& UrlList() const { return F_UrlList; }
  KeyedBlockList& UrlList() { return F_UrlList; }
  const IndexedBlockList& TypeList() const { return F_TypeList; }
  IndexedBlockList& TypeList() { return F_TypeList; }

 private:
  KeyedBlockList F_UrlList;
  IndexedBlockList F_TypeList;
};

}  // namespace zvxpp
