// The HD section of a configuration, after the run list:
//
//   offset 0    36  HD marker, UTF-8 (written as kHdSectionMarker; not checked)
//          36   64  reserved bytes, kept as read
//          100  1   data identifier (written as 1)
//          101  4   absolute position of the first byte after the section
//          105  1   node count M
//          106      M HD nodes (HdNode)
//
// A file has the section only when at least 100 bytes follow the run list.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "container/node_base.h"
#include "container/hd_node.h"
#include "container/block.h"

namespace zvxpp {

inline constexpr std::string_view kHdSectionMarker = "ACFF9BD7-36BA-4D09-67E7-8109BB5A9C9A";

class HdSection : public ConfigPart {
 public:
  static constexpr size_t kMarkerSize = 36;
  static constexpr size_t kReserveSize = 64;
  // Bytes that must follow the run list for the section to be read.
  static constexpr size_t kMinSectionBytes = 100;
  static constexpr size_t kNextPosOffset = 101;

  HdSection() = default;

  // Reads the section starting at absolute position `sPos` of `stream`;
  // stops with no nodes when fewer than 100 bytes remain there. Never fails.
  void Parse(ReadStream& stream, size_t pos);
  // Writes the section at the stream's position: the HD marker, the reserved
  // bytes, identifier 1, the position after the section (patched once the
  // nodes are written), the node count (at most 255) and the nodes.
  // Updates marker_, data_id_ and section_end_ to what was written.
  void SaveToStream(WriteStream& stream);

  // The first node whose key equals `flag`; otherwise, with `isCreate`, a
  // new empty node with that key appended; otherwise null. Owned here.
  HdNode* GetNode(uint32_t flag, bool create) { return GetListedNode(nodes_, flag, create); }
  HdNode* GetNode(uint32_t lpos, uint32_t lround, uint32_t lnum, bool create) {
    return GetNode(MakeFlag(lpos, lround, lnum), create);
  }
  // Removes the first node with key `flag`, if any.
  void DelNode(uint32_t flag) { nodes_.RemoveFirst(flag); }

  uint8_t DataID() const { return data_id_; }
  NodeList<HdNode>& DataNode() { return nodes_; }
  const NodeList<HdNode>& DataNode() const { return nodes_; }

  std::array<uint8_t, kMarkerSize> marker_{};
  std::array<uint8_t, kReserveSize> reserved_{};
  uint8_t data_id_ = 0;
  uint32_t section_end_ = 0;
  NodeList<HdNode> nodes_;
};

}  // namespace zvxpp
