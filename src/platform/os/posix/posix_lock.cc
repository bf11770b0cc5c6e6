// posix emulation: the lock between processes that guards a file's changes,
// an advisory lock (flock) on the file's folder. A lock on the folder needs
// no file of its own (nothing is created, nothing is left beside the user's
// files) and cannot be taken away by replacing the file, which every save
// does. Opening a folder through a link creates nothing, so links along the
// path are followed as for any other access to the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  int fd_;
};

// Short sleeps first (the lock is normally held for one small file write),
// longer ones while another process keeps it.
std::chrono::milliseconds BackOff(int attempt) { return std::chrono::milliseconds(attempt < 10 ? 1 : 10); }

std::string FolderOf(const std::string& native) {
  size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

}  // namespace

std::unique_ptr<FileLock> AcquirePosixFileLock(const std::u16string& path, uint32_t timeout_ms) {
  std::string native = NativePath(path);
  // A FIFO, device or folder at the path is never a file to change.
  struct stat st {};
  if (::lstat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return nullptr;
  int fd = ::open(FolderOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<PosixFileLock>(fd);
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(BackOff(attempt), deadline - now));
  }
  int saved = errno;
  ::close(fd);
  errno = saved;
  return nullptr;
}

}  // namespace zvxpp::os
