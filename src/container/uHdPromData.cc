#include "container/uHdPromData.h"

#include <algorithm>
#include <memory>

namespace zvxpp {

void THdPromData::Parse(size_t sPos) {
  if (FStream == nullptr) return;
  FStream->Seek(sPos);
  if (FStream->Position() != sPos || FStream->Remaining() < kMinSectionBytes) return;
  ReadData(FGuid.data(), FGuid.size());
  ReadData(FReserve.data(), FReserve.size());
  FDataID = static_cast<uint8_t>(ReadNumber(1));
  FNextPos = ReadNumber(4);
  const uint32_t count = ReadNumber(kNodeCountSize);
  for (uint32_t i = 0; i < count; ++i) {
    auto node = std::make_unique<THdNode>(FStream);
    node->Parse();
    FNodeList.Append(std::move(node));
  }
}

void THdPromData::SaveToStream(WriteStream& stream) {
  const size_t start = stream.Position();
  std::copy(kHdSectionMarker.begin(), kHdSectionMarker.end(), FGuid.begin());
  FDataID = 1;
  stream.Write(FGuid);
  stream.Write(FReserve);
  stream.WriteNumber(FDataID, 1);
  stream.WriteNumber(0, 4);  // FNextPos, patched below
  const auto count = static_cast<uint32_t>(std::min<size_t>(FNodeList.size(), MaxForWidth(kNodeCountSize)));
  stream.WriteNumber(count, kNodeCountSize);
  for (uint32_t i = 0; i < count; ++i) FNodeList[i].SaveToStream(stream);
  const size_t end = stream.Position();
  FNextPos = static_cast<uint32_t>(end);
  stream.Seek(start + kNextPosOffset);
  stream.WriteNumber(FNextPos, 4);
  stream.Seek(end);
}

THdNode* THdPromData::GetNode(uint32_t flag, bool isCreate) {
  if (THdNode* found = FNodeList.Find(flag)) return found;
  if (!isCreate) return nullptr;
  auto node = std::make_unique<THdNode>(FStream);
  node->SetFlag(flag);
  return &FNodeList.Append(std::move(node));
}

}  // namespace zvxpp

