#include "container/hd_node.h"

namespace zvxpp {

void THdNode::Parse(ReadStream& stream) {
  ParseKey(stream);
  FCloseType = ReadNumber(stream, kCloseTypeSize);
  ParseNeeds(stream);
  FUrl.Parse(stream);
  FStat.Parse(stream);
  ParseWindow(stream);
  ParseNumsAndNote(stream);
}

void THdNode::SaveToStream(WriteStream& stream) const {
  SaveKey(stream);
  stream.WriteNumber(static_cast<uint32_t>(FCloseType & 0xFFFFFFFF), kCloseTypeSize);
  SaveNeeds(stream);
  FUrl.SaveToStream(stream);
  FStat.SaveToStream(stream);
  FWindow.SaveToStream(stream);
  SaveNumsAndNote(stream);
}

void THdNode::Assign(const THdNode& Source) {
  AssignNeedsUrlStat(Source);
  FCloseType = Source.FCloseType;
  if (Fn_Pos == Source.Fn_Pos) FWindow.Assign(Source.FWindow);
  if (Fn_Pos == 3) CopyDataList(Source.FNumsList, FNumsList);
}

}  // namespace zvxpp
