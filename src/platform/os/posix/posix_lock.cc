// posix emulation: locks between processes as advisory locks (flock) on a
// lock file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

}  // namespace

std::unique_ptr<FileLock> AcquirePosixFileLock(const std::u16string& path, uint32_t timeout_ms) {
  std::string native = NativePath(path);
  // Only a regular file serves: a FIFO or device at the path fails at once.
  int fd = OpenRegularFile(native, O_RDWR | O_CREAT, 0666);
  // A lock file another user created may be readable only; a read-only
  // descriptor takes the lock as well.
  if (fd < 0 && errno == EACCES) fd = OpenRegularFile(native, O_RDONLY);
  if (fd < 0) return nullptr;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<PosixFileLock>(fd);
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(BackOff(attempt));
  }
  int saved = errno;
  ::close(fd);
  errno = saved;
  return nullptr;
}

}  // namespace zvxpp::os
