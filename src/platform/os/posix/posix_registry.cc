// posix emulation of the registry: the ".reg" file named by the environment
// variable ZVXPP_REGISTRY_FILE, read again whenever it changes. Without the
// variable every key is missing; writes and hive operations are refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/no_destructor.h"
#include "platform/os/posix/posix_services.h"
#include "platform/os/registry_emulation.h"

namespace zvxpp::os {
namespace {

constexpr const char* kRegistryFileVariable = "ZVXPP_REGISTRY_FILE";
// A registry file larger than this is not read (no registry).
constexpr off_t kMaxRegistryFileBytes = 64 * 1024 * 1024;

std::shared_ptr<const RegistryTree> ReadTree(const std::string& path) {
  ScopedFd fd(OpenRegularFile(path, O_RDONLY));
  if (!fd.valid()) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxRegistryFileBytes)) return nullptr;
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return RegistryTree::Parse(bytes);
}

// The tree of the file in force, parsed again only when the variable or the
// file's size or modification time changed.
class RegistryFileSource {
 public:
  std::shared_ptr<const RegistryTree> Current() {
    const char* variable = std::getenv(kRegistryFileVariable);
    std::string path = variable != nullptr ? variable : "";
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (tree_ == nullptr || path != path_ || st.st_size != size_ || st.st_mtim.tv_sec != mtime_.tv_sec ||
        st.st_mtim.tv_nsec != mtime_.tv_nsec || st.st_ino != inode_) {
      tree_ = st.st_size <= kMaxRegistryFileBytes ? ReadTree(path) : nullptr;
      path_ = path;
      size_ = st.st_size;
      mtime_ = st.st_mtim;
      inode_ = st.st_ino;
    }
    return tree_;
  }

 private:
  std::mutex mutex_;
  std::string path_;
  off_t size_ = 0;
  struct timespec mtime_ {};
  ino_t inode_ = 0;
  std::shared_ptr<const RegistryTree> tree_;
};

}  // namespace

RegistryService& BackendRegistry() {
  static NoDestructor<RegistryFileSource> source;
  static NoDestructor<EmulatedRegistry> registry([] { return source->Current(); });
  return *registry;
}

}  // namespace zvxpp::os
