/*
 * Reads and writes one HD section: a marker, reserved bytes, an ID byte, a 4-byte next-section
 * position, then the node list.
 */
#include "container/uHdPromData.h"

#include <algorithm>

namespace zvxpp {

void THdPromData::Parse(size_t sPos) {
  if (FStream == nullptr) return;
  FStream->Seek(sPos);
  // A missing stream, a failed seek or a tail shorter than kMinSectionBytes leaves every field as
  // it was.
  if (FStream->Position() != sPos || FStream->Remaining() < kMinSectionBytes) return;
  ReadData(FGuid.data(), FGuid.size());
  ReadData(FReserve.data(), FReserve.size());
  FDataID = static_cast<uint8_t>(ReadNumber(1));
  FNextPos = ReadNumber(4);
  ReadNodes(FStream, FNodeList);
}

void THdPromData::SaveToStream(WriteStream& stream) {
  const size_t start = stream.Position();
  std::copy(kHdSectionMarker.begin(), kHdSectionMarker.end(), FGuid.begin());
  FDataID = 1;
  stream.Write(FGuid);
  stream.Write(FReserve);
  stream.WriteNumber(FDataID, 1);
  stream.WriteNumber(0, 4);  // FNextPos, patched below
  WriteNodes(stream, FNodeList);
  const size_t end = stream.Position();
  // FNextPos is the absolute offset just past this section. The stream is left at that end so
  // later writes append.
  FNextPos = static_cast<uint32_t>(end);
  stream.Seek(start + kNextPosOffset);
  stream.WriteNumber(FNextPos, 4);
  stream.Seek(end);
}

}  // namespace zvxpp

