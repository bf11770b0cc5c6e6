// posix emulation of the process and its clock.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "platform/os/backend.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

// A versioned shared object ("libZVXPP.so.0.1.0") by the name hosts link and
// load it with ("libZVXPP.so"), so that what is named after the module (its
// log) does not change with the version.
std::string WithoutSoVersion(std::string path) {
  const size_t slash = path.rfind('/');
  const size_t so = path.find(".so.", slash == std::string::npos ? 0 : slash);
  if (so == std::string::npos) return path;
  const bool version_only = path.find_first_not_of("0123456789.", so + 4) == std::string::npos;
  if (version_only) path.resize(so + 3);
  return path;
}

// No Linux architecture maps user memory at or above 2^56 (x86-64 with
// five-level paging and RISC-V Sv57 reach it; four-level x86-64 and arm64
// stop lower, and the read below refuses what they do not map).
constexpr uint64_t kUserSpaceEnd = uint64_t{1} << 56;
constexpr size_t kPageSize = 4096;  // reads never cross a multiple of it

// Copies `size` bytes at `address` of this process into `out` through a
// pipe: the kernel answers EFAULT for memory that is not readable instead
// of raising a fault. For systems that refuse process_vm_readv.
class PipeReader {
 public:
  PipeReader() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeReader() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  bool Read(uintptr_t address, void* out, size_t size) {
    if (fds_[0] < 0) return false;
    ssize_t written = ::write(fds_[1], reinterpret_cast<const void*>(address), size);
    if (written <= 0) return false;
    ssize_t read = ::read(fds_[0], out, static_cast<size_t>(written));
    return written == static_cast<ssize_t>(size) && read == written;
  }

 private:
  int fds_[2];
};

// Copies `size` bytes (not crossing a page boundary) at `address` of this
// process into `out`; false when that memory is not readable.
bool ReadOwnMemory(uintptr_t address, void* out, size_t size, std::optional<PipeReader>& fallback) {
  const iovec local{.iov_base = out, .iov_len = size};
  const iovec remote{.iov_base = reinterpret_cast<void*>(address), .iov_len = size};
  ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  if (n == static_cast<ssize_t>(size)) return true;
  if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
  if (!fallback) fallback.emplace();
  return fallback->Read(address, out, size);
}

class PosixProcess final : public ProcessService {
 public:
  std::u16string ModulePath() override {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) != 0 && info.dli_fname != nullptr) {
      char resolved[PATH_MAX];
      const char* path = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
      return Utf8ToUtf16(WithoutSoVersion(path));
    }
    return HostExecutablePath();
  }

  std::u16string HostExecutablePath() override {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return Utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(n)));
  }

  uint32_t CurrentProcessId() override { return static_cast<uint32_t>(::getpid()); }

  std::optional<std::u16string> ReadTextAt(int64_t address, size_t max_units) override {
    if (address < kLowestTextAddress || static_cast<uint64_t>(address) >= kUserSpaceEnd) return std::nullopt;
    std::optional<PipeReader> fallback;
    // Pieces never cross a page boundary: a page is readable or not whole.
    return ReadTextInPieces(static_cast<uintptr_t>(address), max_units, [&](uintptr_t at, std::span<uint8_t> out) {
      const size_t size = std::min(out.size(), kPageSize - at % kPageSize);
      if (at >= kUserSpaceEnd || !ReadOwnMemory(at, out.data(), size, fallback)) return size_t{0};
      return size;
    });
  }

  LocalDateTime LocalNow() override {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    LocalDateTime now;
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec;
    now.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return now;
  }

 private:
  static void ModuleAnchor() {}
};

}  // namespace

ProcessService& BackendProcess() {
  static NoDestructor<PosixProcess> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
