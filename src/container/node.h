// A PM promotion node. File layout, in this order:
//   position 1, round 1, number 1
//   condition count 1, then the conditions (Condition)
//   window (PmWindow), URL block (UrlBlock), statistics block (StatBlock)
//   number blocks: block list (count 1, flag 1, length 2)
//   note: one block (no flag, length 2), UTF-16LE
#pragma once

#include "container/node_base.h"
#include "container/pm_window.h"

namespace zvxpp {

class PmNode : public NodeBase<PmWindow> {
 public:
  // Position of the number block that holds the promotion switch bytes.
  static constexpr size_t kSwitchNums = 2;

  PmNode() = default;

  // Reads the layout above; never fails.
  void Parse(ReadStream& stream);
  // Writes the layout above; a node without a note gets an empty one.
  void SaveToStream(WriteStream& stream) const;
  // Appends copies of the source's conditions, URL and statistics entries,
  // copies its window and, when this node's position is not 0, appends
  // copies of its number blocks. The key is not copied.
  void Assign(const PmNode& source);
};

}  // namespace zvxpp
