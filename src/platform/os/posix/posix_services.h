// What the posix backend's sources share. Each concern of the seam lives in
// its own file: posix_files.cc (with posix_lock.cc and posix_save.cc), posix_registry.cc,
// posix_system.cc and posix_process.cc.
//
// Conventions: the registry is the ".reg" file named by ZVXPP_REGISTRY_FILE
// (read only); known folders come from the environment, else from XDG-style
// places under $HOME; the system reports itself as Windows 10.0 build 19045,
// a workstation on x64, not under WOW64; read-only is the absence of write
// permission, hidden a name beginning with ".".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/os/backend.h"

namespace zvxpp::os {

// Owns a file descriptor. Closing keeps the errno of an earlier failure.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd();
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Writes all `size` bytes, retrying after interruptions. False on an error
// (errno tells which).
bool WriteAll(int fd, const uint8_t* data, size_t size);

// open(2) of `native` with `flags` (and `mode` when creating) that never
// waits on a FIFO or device: anything but a regular file fails at once, with
// errno EISDIR for a directory and EACCES otherwise. Returns -1 on failure.
int OpenRegularFile(const std::string& native, int flags, unsigned mode = 0);

// errno as a system error code of the Windows numbering.
uint32_t ErrnoToErrorCode(int error);
// The code of the current errno; kErrorAccessDenied when errno tells none.
uint32_t LastErrnoCode();

// The lock that guards changes of `path`, as FileService::AcquireFileLock.
std::unique_ptr<FileLock> AcquirePosixFileLock(const std::u16string& path, uint32_t timeout_ms);
// FileService::SaveWholeFile and SaveLeftovers (posix_save.cc).
Status SavePosixFile(const std::u16string& path, std::span<const uint8_t> bytes);
std::vector<std::u16string> PosixSaveLeftovers(const std::u16string& path);

// Frees the registry file's cached content, kept while the module is
// loaded, once the module's unload hook has run (module_entry.cc), as
// ReleaseCommandLine does for the command line.
void ReleaseRegistryCache();

// The canonical form of a Windows-form path ("." and ".." segments removed),
// as the system's path canonicalisation gives it.
std::u16string CanonicalizeWindowsPath(std::u16string_view path);

}  // namespace zvxpp::os
