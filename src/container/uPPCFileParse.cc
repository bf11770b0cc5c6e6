#include "container/uPPCFileParse.h"

#include <atomic>

#include "base/utf.h"
#include "platform/os/os.h"

namespace zvxpp {
namespace {
std::atomic<bool> g_earlier_revision{false};
}  // namespace

bool IsEarlierRevision() { return g_earlier_revision.load(std::memory_order_relaxed); }
void SetEarlierRevision(bool value) { g_earlier_revision.store(value, std::memory_order_relaxed); }

TPPCFileParse::TPPCFileParse(ReadStream* _stream) : TPPCBase(_stream), FEncode(_stream) {}

TPPCFileParse::~TPPCFileParse() = default;

std::u16string TPPCFileParse::FormatMarker() const { return GetUTF8Text(FGuid.data(), FGuid.size()); }

void TPPCFileParse::Parse() {
  FEncode.Parse();
  if (!FEncode.CheckFile()) return;
  checked_ = true;
  ReadData(FGuid.data(), FGuid.size());
  SetEarlierRevision(FormatMarker() != Utf8ToUtf16(kCurrentFormatMarker));
}

std::unique_ptr<TPPCFileParse> ParseConfig(std::span<const uint8_t> bytes) {
  ReadStream stream(bytes);
  auto container = std::make_unique<TPPCFileParse>(&stream);
  container->Parse();
  container->SetStream(nullptr);
  container->FEncode.SetStream(nullptr);
  return container;
}

std::unique_ptr<TPPCFileParse> OpenConfigFile(const std::u16string& fileName) {
  std::vector<uint8_t> bytes;
  os::Os& sys = os::Current();
  if (sys.FileExists(fileName)) {
    if (auto read = sys.ReadWholeFile(fileName)) bytes = std::move(*read);
  }
  return ParseConfig(bytes);
}

}  // namespace zvxpp
