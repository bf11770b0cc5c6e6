/*
 * Loads and saves the whole configuration container: header, format marker, then the image, node,
 * run-list and HD sections in that order. Parse stops after the header when the integrity check
 * fails. Otherwise it records whether the marker belongs to an earlier revision, both on the
 * stream and in a process-wide flag, before reading the sections. SaveToStream always writes the
 * current marker, then seeks back to patch the total size and the HD section's offset into the
 * header.
 */
#include "container/uPPCFileParse.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "base/utf.h"
#include "platform/os/os.h"
#include "platform/uLog.h"

namespace zvxpp {
namespace {
// Written by each Parse that passes the check; the relaxed loads and stores order nothing but this
// one value.
std::atomic<bool> g_earlier_revision{false};
}  // namespace

bool IsEarlierRevision() { return g_earlier_revision.load(std::memory_order_relaxed); }
void SetEarlierRevision(bool value) { g_earlier_revision.store(value, std::memory_order_relaxed); }

TPPCFileParse::TPPCFileParse() = default;

TPPCFileParse::~TPPCFileParse() = default;

std::u16string TPPCFileParse::FormatMarker() const { return GetUTF8Text(FGuid.data(), FGuid.size()); }

void TPPCFileParse::Parse(ReadStream& stream) {
  // Keeps a reference to the stream's buffer alongside the container, next to the arena the stream
  // is given for this parse.
  if (stream.Buffer() != nullptr) buffers_.push_back(stream.Buffer());
  stream.SetArena(&arena_);
  stream.Seek(0);
  FEncode.Parse(stream);
  // On failure checked_ stays false and nothing past the header is read.
  if (!FEncode.CheckFile(stream.Size())) return;
  checked_ = true;
  ReadData(stream, FGuid.data(), FGuid.size());
  // Any marker other than the current one, including a blank or unreadable one, counts as earlier.
  const bool earlier = FormatMarker() != Utf8ToUtf16(kCurrentFormatMarker);
  stream.SetRevision(earlier ? FormatRevision::kEarlier : FormatRevision::kCurrent);
  SetEarlierRevision(earlier);

  FDataImgs.Parse(stream);
  ReadNodes(stream, FNodeList);
  ReadDataList(stream, F_RunList, kRunList);
  // The HD section starts wherever the run list ended.
  FHdPromData.Parse(stream, stream.Position());
}

void TPPCFileParse::SaveToStream(WriteStream& stream) {
  FEncode.SaveToStream(stream);
  std::copy(kCurrentFormatMarker.begin(), kCurrentFormatMarker.end(), FGuid.begin());
  stream.Write(FGuid);
  FDataImgs.SaveToStream(stream);
  WriteNodes(stream, FNodeList);
  WriteDataList(stream, F_RunList, kRunList);
  // The HD section's offset is captured before it is written, because the header needs it once
  // everything else is on the stream.
  const auto hd_position = static_cast<uint32_t>(stream.Position());
  FHdPromData.SaveToStream(stream);
  const size_t end = stream.Position();
  stream.Seek(0);
  // The size can only be patched after the last section, since it is the stream's final size.
  FEncode.WriteSize(stream, static_cast<uint32_t>(stream.Size()));
  stream.Seek(kHdPositionOffset);
  // The in-memory header and the header word at kHdPositionOffset both get the same HD offset.
  FEncode.Fn_Num4 = static_cast<int32_t>(hd_position);
  stream.WriteNumber(hd_position, 4);
  stream.Seek(end);
}

// Never returns null; when the check fails the container comes back with IsChecked false.
std::unique_ptr<TPPCFileParse> ParseConfigInPlace(FileBuffer buffer) {
  ReadStream stream(std::move(buffer));
  auto container = std::make_unique<TPPCFileParse>();
  container->Parse(stream);
  return container;
}

std::unique_ptr<TPPCFileParse> ParseConfig(std::span<const uint8_t> bytes) {
  return ParseConfigInPlace(MakeFileBuffer(bytes));
}

namespace {

// The whole file in one buffer; no bytes when it is missing or unreadable.
// The only place a configuration is read from the file system.
os::FileBytes ReadConfigBytes(const std::u16string& fileName) {
  os::FileService& sys = os::Files();
  if (!sys.FileExists(fileName)) return {};
  auto bytes = sys.ReadWholeFileBytes(fileName);
  if (!bytes) {
    WriteDebugLog(u"[File Error] Read " + fileName);
    return {};
  }
  return std::move(*bytes);
}

}  // namespace

// A missing or unreadable file becomes empty bytes, which are parsed like any other input.
std::unique_ptr<TPPCFileParse> OpenConfigFile(const std::u16string& fileName) {
  // The read buffer becomes the shared one: moved, not copied.
  return ParseConfigInPlace(std::make_shared<const os::FileBytes>(ReadConfigBytes(fileName)));
}

}  // namespace zvxpp
