// The whole configuration container and its frame:
//
//   offset 0   header (20 bytes, TPPCEncode)
//   offset 20  format marker: 36 bytes of UTF-8
//   offset 56  sections, in this order:
//                image store (TPPCImage)
//                PM node count (1 byte), then the PM nodes (TPPCNode)
//                run list: block list (count 1, flag 1, length 2)
//                HD section (THdPromData), present when at least 100 bytes
//                follow the run list
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/hd_section.h"
#include "container/config_part.h"
#include "container/file_header.h"
#include "container/image_store.h"
#include "container/pm_node.h"

namespace zvxpp {

// The marker written by the current revision of the format.
inline constexpr std::string_view kCurrentFormatMarker = "9c02ec63-6bed-40a8-b782-603d46484666";
inline constexpr size_t kFormatMarkerSize = 36;

// Process-wide: true when the last configuration that passed its integrity
// check carried a marker other than the current one. False at load. Parsing
// itself does not read it: each parse follows the marker of its own data.
bool IsEarlierRevision();
void SetEarlierRevision(bool value);

class TPPCFileParse : public TPPCBase {
 private:
  // Declared first so that it outlives every block made in it.
  BlockArena arena_;

 public:
  static constexpr ListShape kRunList{1, 1, 2};
  // Where the header keeps the HD section's position.
  static constexpr size_t kHdPositionOffset = 16;

  TPPCFileParse();
  ~TPPCFileParse();

  // Reads the frame from the start of `stream` and, when it passes the
  // integrity check, the sections, which follow the revision the marker
  // names (the stream's revision is set to it). Leaves the container empty
  // when the check fails. Keeps the stream's shared buffer, if any, as long
  // as the container, since parsed blocks and images refer into it. Never fails otherwise: data that ends early reads
  // as 0 (numbers) and 0xFF (block bytes).
  void Parse(ReadStream& stream);
  // Writes the whole file into `stream`, which starts empty: a header with
  // new random filler and addends, the current marker, the sections, then
  // the total size at offset 0 and the HD section's position at offset 16.
  // Updates FEncode, FGuid and the HD section's fields to what was written.
  void SaveToStream(WriteStream& stream);

  // The first PM node whose key equals `flag`; otherwise, with `isCreate`, a
  // new empty node with that key appended; otherwise null. Owned here.
  TPPCNode* GetNode(uint32_t flag, bool isCreate) { return GetListedNode(FNodeList, flag, isCreate); }
  TPPCNode* GetNode(uint32_t lpos, uint32_t lround, uint32_t lnum, bool isCreate) {
    return GetNode(MakeFlag(lpos, lround, lnum), isCreate);
  }
  // Removes the first PM node with key `flag`, if any.
  void DelNode(uint32_t flag) { FNodeList.RemoveFirst(flag); }

  // True once Parse has passed the integrity check.
  bool IsChecked() const { return checked_; }
  std::u16string FormatMarker() const;

  // ---- properties -------------------------------------------------------------
  TPPCImage& DataImgs() { return FDataImgs; }
  const TPPCImage& DataImgs() const { return FDataImgs; }
  NodeList<TPPCNode>& DataNode() { return FNodeList; }
  const NodeList<TPPCNode>& DataNode() const { return FNodeList; }
  IndexedBlockList& RunList() { return F_RunList; }
  const IndexedBlockList& RunList() const { return F_RunList; }
  THdPromData& HdPromData() { return FHdPromData; }
  const THdPromData& HdPromData() const { return FHdPromData; }

  TPPCEncode FEncode;
  std::array<uint8_t, kFormatMarkerSize> FGuid{};
  TPPCImage FDataImgs;
  NodeList<TPPCNode> FNodeList;  // keyed by node flag, file order
  IndexedBlockList F_RunList;    // kept and written back; read by no engine
  THdPromData FHdPromData;       // always present; empty when the file has none

 private:
  bool checked_ = false;
  std::vector<FileBuffer> buffers_;  // what parsed blocks and images refer into
};

// Parses a configuration held in a shared buffer without copying it: the
// container's blocks and images refer into the buffer, and the container
// keeps it alive; a block copies its bytes only when changed or copied. Never fails; the result is empty when the
// bytes do not pass the integrity check.
std::unique_ptr<TPPCFileParse> ParseConfigInPlace(FileBuffer buffer);
// As above for bytes the caller keeps: they are copied once into a buffer
// of the container's own.
std::unique_ptr<TPPCFileParse> ParseConfig(std::span<const uint8_t> bytes);

// Reads `fileName` completely (other writers denied) into one buffer,
// parses it in place and returns the container: empty when the file is
// missing, unreadable or fails the check. The check is made from the header
// and the file's size first, so a file that fails it is not read beyond its
// header. A file that exists but cannot be read logs "[File Error] Read
// <path>".
std::unique_ptr<TPPCFileParse> OpenConfigFile(const std::u16string& fileName);

}  // namespace zvxpp
