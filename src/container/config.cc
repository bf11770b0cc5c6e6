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

Config::Config() = default;

Config::~Config() = default;

std::u16string Config::FormatMarker() const { return GetUTF8Text(marker_.data(), marker_.size()); }

void Config::Parse(ReadStream& stream) {
  if (stream.Buffer() != nullptr) buffers_.push_back(stream.Buffer());
  stream.SetArena(&arena_);
  stream.Seek(0);
  header_.Parse(stream);
  if (!header_.CheckFile(stream.Size())) return;
  checked_ = true;
  ReadData(stream, marker_.data(), marker_.size());
  const bool earlier = FormatMarker() != Utf8ToUtf16(kCurrentFormatMarker);
  stream.SetRevision(earlier ? FormatRevision::kEarlier : FormatRevision::kCurrent);
  SetEarlierRevision(earlier);

  images_.Parse(stream);
  ReadNodes(stream, nodes_);
  ReadDataList(stream, run_list_, kRunList);
  hd_section_.Parse(stream, stream.Position());
}

void Config::SaveToStream(WriteStream& stream) {
  header_.SaveToStream(stream);
  std::copy(kCurrentFormatMarker.begin(), kCurrentFormatMarker.end(), marker_.begin());
  stream.Write(marker_);
  images_.SaveToStream(stream);
  WriteNodes(stream, nodes_);
  WriteDataList(stream, run_list_, kRunList);
  const auto hd_position = static_cast<uint32_t>(stream.Position());
  hd_section_.SaveToStream(stream);
  const size_t end = stream.Position();
  stream.Seek(0);
  header_.WriteSize(stream, static_cast<uint32_t>(stream.Size()));
  stream.Seek(kHdPositionOffset);
  header_.hd_position_ = static_cast<int32_t>(hd_position);
  stream.WriteNumber(hd_position, 4);
  stream.Seek(end);
}

std::unique_ptr<Config> ParseConfigInPlace(FileBuffer buffer) {
  ReadStream stream(std::move(buffer));
  auto container = std::make_unique<Config>();
  container->Parse(stream);
  return container;
}

std::unique_ptr<Config> ParseConfig(std::span<const uint8_t> bytes) {
  return ParseConfigInPlace(MakeFileBuffer(bytes));
}

namespace {

std::unique_ptr<Config> ParseNoBytes() { return ParseConfigInPlace(MakeFileBuffer({})); }

std::unique_ptr<Config> UnreadableFile(const std::u16string& file_name) {
  WriteDebugLog(u"[File Error] Read " + file_name);
  return ParseNoBytes();
}

}  // namespace

// The integrity check needs only the header and the file's size, so a file
// that fails it costs the header's read alone, however large it is. The rest
// is read, and the file closed, before parsing begins; the parse checks the
// bytes read again.
std::unique_ptr<Config> OpenConfigFile(const std::u16string& file_name) {
  os::FileService& sys = os::Files();
  if (!sys.FileExists(file_name)) return ParseNoBytes();
  auto file = sys.OpenForReading(file_name);
  if (!file) return UnreadableFile(file_name);
  const uint64_t size = (*file)->Size();

  std::array<uint8_t, FileHeader::kSize> head{};
  auto head_read = (*file)->ReadAt(0, head);
  if (!head_read) return UnreadableFile(file_name);
  ReadStream head_stream(std::span<const uint8_t>(head.data(), *head_read));
  auto refused = std::make_unique<Config>();
  refused->header_.Parse(head_stream);
  if (!refused->header_.CheckFile(size)) return refused;

  // One byte more than the file held, so that a file grown since fails its check.
  os::FileBytes bytes(static_cast<size_t>(size) + 1);
  auto read = (*file)->ReadAt(0, std::span<uint8_t>(bytes.data(), bytes.size()));
  if (!read) return UnreadableFile(file_name);
  bytes.resize(*read);
  file->reset();
  // The read buffer becomes the shared one: moved, not copied.
  return ParseConfigInPlace(std::make_shared<const os::FileBytes>(std::move(bytes)));
}

}  // namespace zvxpp
