#include "container/hd_section.h"

#include <algorithm>

namespace zvxpp {

void THdPromData::Parse(ReadStream& stream, size_t sPos) {
  stream.Seek(sPos);
  if (stream.Position() != sPos || stream.Remaining() < kMinSectionBytes) return;
  ReadData(stream, FGuid.data(), FGuid.size());
  ReadData(stream, FReserve.data(), FReserve.size());
  FDataID = static_cast<uint8_t>(ReadNumber(stream, 1));
  FNextPos = ReadNumber(stream, 4);
  ReadNodes(stream, FNodeList);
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
  FNextPos = static_cast<uint32_t>(end);
  stream.Seek(start + kNextPosOffset);
  stream.WriteNumber(FNextPos, 4);
  stream.Seek(end);
}

}  // namespace zvxpp

