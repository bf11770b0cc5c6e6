/*
 * Reads, writes and copies one HD node field by field; Parse and SaveToStream walk the same order
 * (key, close type, conditions, URL, statistics, window, numbers and note), so a change to one
 * must be made in the other.
 */
#include "container/hd_node.h"

namespace zvxpp {

void HdNode::Parse(ReadStream& stream) {
  ParseKey(stream);
  close_type_ = ReadNumber(stream, kCloseTypeSize);
  ParseNeeds(stream);
  url_.Parse(stream);
  stat_.Parse(stream);
  ParseWindow(stream);
  ParseNumsAndNote(stream);
}

void HdNode::SaveToStream(WriteStream& stream) const {
  SaveKey(stream);
  // Only the low 32 bits of the 64-bit close type fit its 4 bytes, so any higher bits are dropped
  // on save.
  stream.WriteNumber(static_cast<uint32_t>(close_type_ & 0xFFFFFFFF), kCloseTypeSize);
  SaveNeeds(stream);
  url_.SaveToStream(stream);
  stat_.SaveToStream(stream);
  window_.SaveToStream(stream);
  SaveNumsAndNote(stream);
}

void HdNode::Assign(const HdNode& source) {
  AssignNeedsUrlStat(source);
  close_type_ = source.close_type_;
  if (position_ == source.position_) window_.Assign(source.window_);
  if (position_ == 3) CopyDataList(source.numbers_, numbers_);
}

}  // namespace zvxpp
