#include "container/config.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "base/utf.h"
#include "platform/os/os.h"
#include "platform/log.h"

namespace zvxpp {
namespace {
std::atomic<bool> g_earlier_revision{false};
}  // namespace

bool IsEarlierRevision() { return g_earlier_revision.load(std::memory_order_relaxed); }
void SetEarlierRevision(bool value) { g_earlier_revision.store(value, std::memory_order_relaxed); }

TPPCFileParse::TPPCFileParse() = default;

TPPCFileParse::~TPPCFileParse() = default;

std::u16string TPPCFileParse::FormatMarker() const { return GetUTF8Text(FGuid.data(), FGuid.size()); }

void TPPCFileParse::Parse(ReadStream& stream) {
  if (stream.Buffer() != nullptr) buffers_.push_back(stream.Buffer());
  stream.SetArena(&arena_);
  stream.Seek(0);
  FEncode.Parse(stream);
  if (!FEncode.CheckFile(stream.Size())) return;
  checked_ = true;
  ReadData(stream, FGuid.data(), FGuid.size());
  const bool earlier = FormatMarker() != Utf8ToUtf16(kCurrentFormatMarker);
  stream.SetRevision(earlier ? FormatRevision::kEarlier : FormatRevision::kCurrent);
  SetEarlierRevision(earlier);

  FDataImgs.Parse(stream);
  ReadNodes(stream, FNodeList);
  ReadDataList(stream, F_RunList, kRunList);
  FHdPromData.Parse(stream, stream.Position());
}

void TPPCFileParse::SaveToStream(WriteStream& stream) {
  FEncode.SaveToStream(stream);
  std::copy(kCurrentFormatMarker.begin(), kCurrentFormatMarker.end(), FGuid.begin());
  stream.Write(FGuid);
  FDataImgs.SaveToStream(stream);
  WriteNodes(stream, FNodeList);
  WriteDataList(stream, F_RunList, kRunList);
  const auto hd_position = static_cast<uint32_t>(stream.Position());
  FHdPromData.SaveToStream(stream);
  const size_t end = stream.Position();
  stream.Seek(0);
  FEncode.WriteSize(stream, static_cast<uint32_t>(stream.Size()));
  stream.Seek(kHdPositionOffset);
  FEncode.Fn_Num4 = static_cast<int32_t>(hd_position);
  stream.WriteNumber(hd_position, 4);
  stream.Seek(end);
}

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

std::unique_ptr<TPPCFileParse> ParseNoBytes() { return ParseConfigInPlace(MakeFileBuffer({})); }

std::unique_ptr<TPPCFileParse> UnreadableFile(const std::u16string& fileName) {
  WriteDebugLog(u"[File Error] Read " + fileName);
  return ParseNoBytes();
}

}  // namespace

// The integrity check needs only the header and the file's size, so a file
// that fails it costs the header's read alone, however large it is. The rest
// is read, and the file closed, before parsing begins; the parse checks the
// bytes read again.
std::unique_ptr<TPPCFileParse> OpenConfigFile(const std::u16string& fileName) {
  os::FileService& sys = os::Files();
  if (!sys.FileExists(fileName)) return ParseNoBytes();
  auto file = sys.OpenForReading(fileName);
  if (!file) return UnreadableFile(fileName);
  const uint64_t size = (*file)->Size();

  std::array<uint8_t, TPPCEncode::kSize> head{};
  auto head_read = (*file)->ReadAt(0, head);
  if (!head_read) return UnreadableFile(fileName);
  ReadStream head_stream(std::span<const uint8_t>(head.data(), *head_read));
  auto refused = std::make_unique<TPPCFileParse>();
  refused->FEncode.Parse(head_stream);
  if (!refused->FEncode.CheckFile(size)) return refused;

  // One byte more than the file held, so that a file grown since fails its check.
  os::FileBytes bytes(static_cast<size_t>(size) + 1);
  auto read = (*file)->ReadAt(0, std::span<uint8_t>(bytes.data(), bytes.size()));
  if (!read) return UnreadableFile(fileName);
  bytes.resize(*read);
  file->reset();
  // The read buffer becomes the shared one: moved, not copied.
  return ParseConfigInPlace(std::make_shared<const os::FileBytes>(std::move(bytes)));
}

}  // namespace zvxpp
