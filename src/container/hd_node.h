// An HD promotion node. File layout, in this order:
//   position 1, round 1, number 1, close type 4
//   condition count 1, then the conditions (Condition)
//   URL block (UrlBlock), statistics block (StatBlock), window (HdWindow)
//   number blocks: block list (count 1, flag 1, length 2)
//   note: one block (no flag, length 2), UTF-16LE
#pragma once

#include <cstdint>

#include "container/node_base.h"
#include "container/hd_window.h"

namespace zvxpp {

class HdNode : public NodeBase<HdWindow> {
 public:
  static constexpr int kCloseTypeSize = 4;
  // Position of the number block that holds the slot's total display limit.
  static constexpr size_t kTotalLimitNums = 0;

  HdNode() = default;

  // Reads the layout above; never fails.
  void Parse(ReadStream& stream);
  // Writes the layout above; a node without a note gets an empty one.
  void SaveToStream(WriteStream& stream) const;
  // Appends copies of the source's conditions, URL and statistics entries
  // and copies its close type; copies the window only when both nodes have
  // the same position, and appends copies of the number blocks only when
  // this node's position is 3. The key is not copied.
  void Assign(const HdNode& source);

  int64_t CloseType() const { return close_type_; }

  // Close behaviour code of the slot; 4 bytes in the file.
  int64_t close_type_ = 0;
};

}  // namespace zvxpp
