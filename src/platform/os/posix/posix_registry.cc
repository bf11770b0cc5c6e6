// posix emulation of the registry: the ".reg" file named by the environment
// variable ZVXPP_REGISTRY_FILE, read again whenever it changes. Without the
// variable every key is missing; writes are refused.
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

EmulatedRegistry& Registry() {
  static NoDestructor<RegistryFileSource> source;
  static NoDestructor<EmulatedRegistry> registry([] { return source->Current(); });
  return *registry;
}

}  // namespace

uint32_t SystemServices::OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) {
  return Registry().OpenKey(key, sub_key, access, result);
}
uint32_t SystemServices::CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) {
  return Registry().CreateKey(key, sub_key, access, result);
}
uint32_t SystemServices::CloseRegKey(RegKey key) { return Registry().CloseKey(key); }
uint32_t SystemServices::FlushRegKey(RegKey key) { return Registry().FlushKey(key); }
uint32_t SystemServices::QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) {
  return Registry().QueryValueInfo(key, name, type, size);
}
uint32_t SystemServices::QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) {
  return Registry().QueryValue(key, name, capacity, value);
}
uint32_t SystemServices::SetRegValue(RegKey, const std::u16string&, uint32_t, std::span<const uint8_t>) {
  return EmulatedRegistry::RefuseWrite();
}
uint32_t SystemServices::DeleteRegValue(RegKey, const std::u16string&) { return EmulatedRegistry::RefuseWrite(); }
uint32_t SystemServices::DeleteRegKey(RegKey, const std::u16string&, uint32_t, bool) {
  return EmulatedRegistry::RefuseWrite();
}
uint32_t SystemServices::EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  return Registry().EnumKey(key, index, capacity, name);
}
uint32_t SystemServices::EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  return Registry().EnumValue(key, index, capacity, name);
}
uint32_t SystemServices::QueryRegKeyInfo(RegKey key, RegKeyInfo* info) { return Registry().QueryInfoKey(key, info); }
uint32_t SystemServices::ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) {
  return Registry().ConnectRegistry(machine, root, result);
}
// Hive operations need privileges this emulation never grants.
uint32_t SystemServices::LoadRegHive(RegKey, const std::u16string&, const std::u16string&) {
  return kErrorPrivilegeNotHeld;
}
uint32_t SystemServices::UnloadRegHive(RegKey, const std::u16string&) { return kErrorPrivilegeNotHeld; }
uint32_t SystemServices::RestoreRegKey(RegKey, const std::u16string&, uint32_t) { return kErrorPrivilegeNotHeld; }
uint32_t SystemServices::ReplaceRegKey(RegKey, const std::u16string&, const std::u16string&, const std::u16string&) {
  return kErrorPrivilegeNotHeld;
}
uint32_t SystemServices::SaveRegKey(RegKey, const std::u16string&) { return kErrorPrivilegeNotHeld; }

}  // namespace zvxpp::os
