/*
 * Reads and writes the HD section: a fixed header followed by the node list, with the header's
 * end-position field written as zero first and patched once the nodes have been written.
 */
#include "container/hd_section.h"

#include <algorithm>

namespace zvxpp {

void HdSection::Parse(ReadStream& stream, size_t pos) {
  stream.Seek(pos);
  // If Seek could not reach pos, or too little data remains, the section is left empty with no
  // nodes.
  if (stream.Position() != pos || stream.Remaining() < kMinSectionBytes) return;
  ReadData(stream, marker_.data(), marker_.size());
  ReadData(stream, reserved_.data(), reserved_.size());
  data_id_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  section_end_ = ReadNumber(stream, 4);
  ReadNodes(stream, nodes_);
}

void HdSection::SaveToStream(WriteStream& stream) {
  const size_t start = stream.Position();
  std::copy(kHdSectionMarker.begin(), kHdSectionMarker.end(), marker_.begin());
  data_id_ = 1;
  stream.Write(marker_);
  stream.Write(reserved_);
  stream.WriteNumber(data_id_, 1);
  stream.WriteNumber(0, 4);  // section_end_, patched below
  WriteNodes(stream, nodes_);
  const size_t end = stream.Position();
  section_end_ = static_cast<uint32_t>(end);
  // The end field sits 101 bytes into the section; for example, start 500 and end 900 write 900 at
  // position 601, and the seek back to end leaves the stream after the section.
  stream.Seek(start + kNextPosOffset);
  stream.WriteNumber(section_end_, 4);
  stream.Seek(end);
}

}  // namespace zvxpp

