// The whole configuration container and its frame:
//
//   offset 0   header (20 bytes, FileHeader)
//   offset 20  format marker: 36 bytes of UTF-8
//   offset 56  sections, in this order:
//                image store (ImageStore)
//                PM node count (1 byte), then the PM nodes (PmNode)
//                run list: block list (count 1, flag 1, length 2)
//                HD section (HdSection), present when at least 100 bytes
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
#include "container/block.h"
#include "container/file_header.h"
#include "container/image_store.h"
#include "container/node.h"

namespace zvxpp {

// The marker written by the current revision of the format.
inline constexpr std::string_view kCurrentFormatMarker = "9c02ec63-6bed-40a8-b782-603d46484666";
inline constexpr size_t kFormatMarkerSize = 36;

// Process-wide: true when the last configuration that passed its integrity
// check carried a marker other than the current one. False at load. Parsing
// itself does not read it: each parse follows the marker of its own data.
bool IsEarlierRevision();
void SetEarlierRevision(bool value);

class Config : public ConfigPart {
 private:
  // Declared first so that it outlives every block made in it.
  BlockArena arena_;

 public:
  static constexpr ListShape kRunList{1, 1, 2};
  // Where the header keeps the HD section's position.
  static constexpr size_t kHdPositionOffset = 16;

  Config();
  ~Config();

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
  // Updates header_, marker_ and the HD section's fields to what was written.
  void SaveToStream(WriteStream& stream);

  // The first PM node whose key equals `flag`; otherwise, with `isCreate`, a
  // new empty node with that key appended; otherwise null. Owned here.
  PmNode* GetNode(uint32_t flag, bool create) { return GetListedNode(nodes_, flag, create); }
  PmNode* GetNode(uint32_t lpos, uint32_t lround, uint32_t lnum, bool create) {
    return GetNode(MakeFlag(lpos, lround, lnum), create);
  }
  // Removes the first PM node with key `flag`, if any.
  void DelNode(uint32_t flag) { nodes_.RemoveFirst(flag); }

  // True once Parse has passed the integrity check.
  bool IsChecked() const { return checked_; }
  std::u16string FormatMarker() const;

  // ---- properties -------------------------------------------------------------
  ImageStore& DataImgs() { return images_; }
  const ImageStore& DataImgs() const { return images_; }
  NodeList<PmNode>& DataNode() { return nodes_; }
  const NodeList<PmNode>& DataNode() const { return nodes_; }
  IndexedBlockList& RunList() { return run_list_; }
  const IndexedBlockList& RunList() const { return run_list_; }
  HdSection& HdPromData() { return hd_section_; }
  const HdSection& HdPromData() const { return hd_section_; }

  FileHeader header_;
  std::array<uint8_t, kFormatMarkerSize> marker_{};
  ImageStore images_;
  NodeList<PmNode> nodes_;  // keyed by node flag, file order
  IndexedBlockList run_list_;    // kept and written back; read by no engine
  HdSection hd_section_;       // always present; empty when the file has none

 private:
  bool checked_ = false;
  std::vector<FileBuffer> buffers_;  // what parsed blocks and images refer into
};

// Parses a configuration held in a shared buffer without copying it: the
// container's blocks and images refer into the buffer, and the container
// keeps it alive; a block copies its bytes only when changed or copied. Never fails; the result is empty when the
// bytes do not pass the integrity check.
std::unique_ptr<Config> ParseConfigInPlace(FileBuffer buffer);
// As above for bytes the caller keeps: they are copied once into a buffer
// of the container's own.
std::unique_ptr<Config> ParseConfig(std::span<const uint8_t> bytes);

// Reads `fileName` completely (other writers denied) into one buffer,
// parses it in place and returns the container: empty when the file is
// missing, unreadable or fails the check. The check is made from the header
// and the file's size first, so a file that fails it is not read beyond its
// header. A file that exists but cannot be read logs "[File Error] Read
// <path>".
std::unique_ptr<Config> OpenConfigFile(const std::u16string& file_name);

}  // namespace zvxpp
