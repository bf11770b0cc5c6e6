// posix emulation of the registry: the ".reg" file named by the environment
// variable ZVXPP_REGISTRY_FILE, read again whenever it changes. Without the
// variable every key is missing but the shell's folder list, which names the
// emulated LocalLow folder as Windows does; writes and hive operations are
// refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "platform/os/posix/posix_services.h"
#include "platform/os/registry_emulation.h"

namespace zvxpp::os {
namespace {

constexpr const char* kRegistryFileVariable = "ZVXPP_REGISTRY_FILE";
// A registry file larger than this is not read (no registry).
constexpr off_t kMaxRegistryFileBytes = 64 * 1024 * 1024;

constexpr std::u16string_view kShellFoldersKey =
    u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::u16string_view kLocalLowValue = u"{A520A1A4-1780-4FF6-BD18-167343C5AF16}";

// The file's bytes; none when it cannot be read or is too large.
std::optional<std::vector<uint8_t>> ReadRegistryBytes(const std::string& path) {
  ScopedFd fd(OpenRegularFile(path, O_RDONLY));
  if (!fd.valid()) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxRegistryFileBytes)) {
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

// The user's low-integrity application data folder of the emulation, laid
// out as on Windows: "LocalLow" beside a local application data folder named
// "Local", else inside it. Empty when there is no such folder.
std::u16string EmulatedLocalLowFolder() {
  std::u16string local = System().ShellFolderPath(0, /*CSIDL_LOCAL_APPDATA=*/28);
  while (local.size() > 1 && (local.back() == u'/' || local.back() == u'\\')) local.pop_back();
  if (local.empty()) return {};
  const size_t cut = local.find_last_of(u"/\\");
  const std::u16string_view last = std::u16string_view(local).substr(cut == std::u16string::npos ? 0 : cut + 1);
  if (EqualsIgnoreCase(last, u"Local")) return local + u"Low";
  return local + u"/LocalLow";
}

// `text` escaped for a quoted ".reg" string.
std::u16string RegQuoted(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  return out + u'"';
}

// The shell's folder list names the LocalLow folder on Windows; the
// emulation lists it as well, unless the file lists one itself. `bytes` is
// the file's text (UTF-8, or UTF-16LE with its byte-order mark), or none.
std::shared_ptr<const RegistryTree> TreeWithShellFolders(std::optional<std::vector<uint8_t>> bytes,
                                                         const std::u16string& local_low) {
  if (bytes) {
    auto tree = RegistryTree::Parse(*bytes);
    const RegistryTree::Key* key = tree->Root(kHkeyCurrentUser);
    std::u16string_view path = kShellFoldersKey.substr(kShellFoldersKey.find(u'\\') + 1);
    while (key != nullptr && !path.empty()) {
      const size_t end = path.find(u'\\');
      key = key->Find(path.substr(0, end));
      path = end == std::u16string_view::npos ? std::u16string_view() : path.substr(end + 1);
    }
    if (local_low.empty() || (key != nullptr && key->FindValue(kLocalLowValue) != nullptr)) return tree;
  }
  if (local_low.empty()) return nullptr;
  const std::u16string lines = u"\r\n\r\n[" + std::u16string(kShellFoldersKey) + u"]\r\n" + RegQuoted(kLocalLowValue) +
                               u"=" + RegQuoted(local_low) + u"\r\n";
  std::vector<uint8_t> text = bytes ? std::move(*bytes) : std::vector<uint8_t>();
  if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    for (char16_t c : lines) text.insert(text.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
  } else {
    const std::string utf8 = Utf16ToUtf8(lines);
    text.insert(text.end(), utf8.begin(), utf8.end());
  }
  return RegistryTree::Parse(text);
}

// The tree of the file in force, parsed again only when the variable, the
// file's size or modification time, or the emulated LocalLow folder changed.
class RegistryFileSource {
 public:
  std::shared_ptr<const RegistryTree> Current() {
    const char* variable = std::getenv(kRegistryFileVariable);
    std::string path = variable != nullptr ? variable : "";
    struct stat st {};
    const bool has_file = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!has_file) st = {};
    std::u16string local_low = EmulatedLocalLowFolder();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!parsed_ || path != path_ || st.st_size != size_ || st.st_mtim.tv_sec != mtime_.tv_sec ||
        st.st_mtim.tv_nsec != mtime_.tv_nsec || st.st_ino != inode_ || local_low != local_low_) {
      std::optional<std::vector<uint8_t>> bytes;
      if (has_file && st.st_size <= kMaxRegistryFileBytes) bytes = ReadRegistryBytes(path);
      // A file that cannot be read is no registry, as none.
      tree_ = has_file && !bytes ? nullptr : TreeWithShellFolders(std::move(bytes), local_low);
      parsed_ = true;
      path_ = path;
      size_ = st.st_size;
      mtime_ = st.st_mtim;
      inode_ = st.st_ino;
      local_low_ = std::move(local_low);
    }
    return tree_;
  }

  // Forgets the cached content (module unload).
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    tree_.reset();
    parsed_ = false;
    std::string().swap(path_);
    std::u16string().swap(local_low_);
  }

 private:
  std::mutex mutex_;
  bool parsed_ = false;
  std::string path_;
  off_t size_ = 0;
  struct timespec mtime_ {};
  ino_t inode_ = 0;
  std::u16string local_low_;
  std::shared_ptr<const RegistryTree> tree_;
};

}  // namespace

namespace {

RegistryFileSource& Source() {
  static NoDestructor<RegistryFileSource> source;
  return *source;
}

}  // namespace

RegistryService& BackendRegistry() {
  static NoDestructor<EmulatedRegistry> registry([] { return Source().Current(); });
  return *registry;
}

void ReleaseRegistryCache() { Source().Release(); }

}  // namespace zvxpp::os
