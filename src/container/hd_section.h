// The HD section of a configuration, after the run list:
//
//   offset 0    36  HD marker, UTF-8 (written as kHdSectionMarker; not checked)
//          36   64  reserved bytes, kept as read
//          100  1   data identifier (written as 1)
//          101  4   absolute position of the first byte after the section
//          105  1   node count M
//          106      M HD nodes (THdNode)
//
// A file has the section only when at least 100 bytes follow the run list.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "container/node_base.h"
#include "container/hd_node.h"
#include "container/config_part.h"

namespace zvxpp {

inline constexpr std::string_view kHdSectionMarker = "ACFF9BD7-36BA-4D09-67E7-8109BB5A9C9A";

class THdPromData : public TPPCBase {
 public:
  static constexpr size_t kMarkerSize = 36;
  static constexpr size_t kReserveSize = 64;
  // Bytes that must follow the run list for the section to be read.
  static constexpr size_t kMinSectionBytes = 100;
  static constexpr size_t kNextPosOffset = 101;

  THdPromData() = default;

  // Reads the section starting at absolute position `sPos` of `stream`;
  // stops with no nodes when fewer than 100 bytes remain there. Never fails.
  void Parse(ReadStream& stream, size_t sPos);
  // Writes the section at the stream's position: the HD marker, the reserved
  // bytes, identifier 1, the position after the section (patched once the
  // nodes are written), the node count (at most 255) and the nodes.
  // Updates FGuid, FDataID and FNextPos to what was written.
  void SaveToStream(WriteStream& stream);

  // The first node whose key equals `flag`; otherwise, with `isCreate`, a
  // new empty node with that key appended; otherwise null. Owned here.
  THdNode* GetNode(uint32_t flag, bool isCreate) { return GetListedNode(FNodeList, flag, isCreate); }
  THdNode* GetNode(uint32_t lpos, uint32_t lround, uint32_t lnum, bool isCreate) {
    return GetNode(MakeFlag(lpos, lround, lnum), isCreate);
  }
  // Removes the first node with key `flag`, if any.
  void DelNode(uint32_t flag) { FNodeList.RemoveFirst(flag); }

  uint8_t DataID() const { return FDataID; }
  NodeList<THdNode>& DataNode() { return FNodeList; }
  const NodeList<THdNode>& DataNode() const { return FNodeList; }

  std::array<uint8_t, kMarkerSize> FGuid{};
  std::array<uint8_t, kReserveSize> FReserve{};
  uint8_t FDataID = 0;
  uint32_t FNextPos = 0;
  NodeList<THdNode> FNodeList;
};

}  // namespace zvxpp
