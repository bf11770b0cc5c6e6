// posix emulation of the Windows services the library relies on.
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>

#include "base/utf.h"
#include "base/no_destructor.h"
#include "platform/os/os.h"
#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

// The process's arguments after the program name, from /proc/self/cmdline.
std::vector<std::u16string> ReadCommandLine() {
  // Each argument in /proc/self/cmdline ends with a NUL, and the first one, the program name, is
  // skipped. For "prog\0-a\0b\0", the piece [0,4) is skipped, [5,7) gives "-a" and [8,9) gives
  // "b", and start then equals the size (10), so the trailing NUL adds no empty argument. An
  // unreadable file gives an empty string and no arguments.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> args;
  size_t start = 0;
  bool first = true;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    // A last piece with no closing NUL runs to the end of the data.
    if (end == std::string::npos) end = all.size();
    if (!first) args.push_back(Utf8ToUtf16(std::string_view(all).substr(start, end - start)));
    first = false;
    start = end + 1;
  }
  return args;
}

// A versioned shared object ("libZVXPP.so.0.1.0") by the name hosts link and
// load it with ("libZVXPP.so"), so that what is named after the module (its
// log) does not change with the version.
std::string WithoutSoVersion(std::string path) {
  const size_t slash = path.rfind('/');
  // The search starts at the last slash, so ".so." in a folder name is never cut.
  const size_t so = path.find(".so.", slash == std::string::npos ? 0 : slash);
  if (so == std::string::npos) return path;
  // For "/x/libZVXPP.so.0.1.0", everything after ".so." is digits and dots, so resizing to so + 3
  // keeps "/x/libZVXPP.so". A suffix such as ".so.debug" leaves the path as it is.
  const bool version_only = path.find_first_not_of("0123456789.", so + 4) == std::string::npos;
  if (version_only) path.resize(so + 3);
  return path;
}

// Holds an exclusive advisory lock for its lifetime: the posix form of
// "open for writing with other writers denied".
class PosixWritableFile final : public WritableFile {
 public:
  // Owns `fd` through ScopedFd, so the descriptor, and with it the flock, goes when the object
  // does.
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  bool Append(std::span<const uint8_t> bytes) override {
    // Seeking first matters because ftruncate leaves the offset where it was: after Truncate, a
    // write at the old offset would leave a hole of zeros before the data.
    if (::lseek(fd_.get(), 0, SEEK_END) < 0) return false;
    return WriteAll(fd_.get(), bytes.data(), bytes.size());
  }
  bool Truncate() override { return ::ftruncate(fd_.get(), 0) == 0; }
  int64_t Size() override {
    struct stat st {};
    // Returns -1 when fstat fails.
    return ::fstat(fd_.get(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }

 private:
  ScopedFd fd_;
};

// Answers the library's system queries with posix calls, /proc and OpenSSL.
class PosixOs final : public SystemServices {
 public:
  bool FileExists(const std::u16string& path) override {
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool DirectoryExists(const std::u16string& path) override {
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status MakeDirectory(const std::u16string& path) override {
    std::string native = NativePath(path);
    if (::mkdir(native.c_str(), 0777) == 0) return kErrorSuccess;
    const uint32_t error = LastErrnoCode();
    // An existing folder counts as made; an existing non-folder is reported as access denied, not
    // as "exists".
    if (error == kErrorFileExists && DirectoryExists(path)) return kErrorSuccess;
    return error == kErrorFileExists ? kErrorAccessDenied : error;
  }

  Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    ScopedFd fd(OpenRegularFile(NativePath(path), O_RDONLY));
    if (!fd.valid()) return Status(LastErrnoCode());
    struct stat st {};
    // This size only sizes the buffer; the loop below reads until end of file, whatever the size
    // is by then.
    if (::fstat(fd.get(), &st) != 0) return Status(LastErrnoCode());
    // Other writers of this library hold an exclusive lock; a shared one denies them.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return Status(LastErrnoCode());
    // Read straight into the result; a file that grew meanwhile is read on.
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size) + 1);
    size_t filled = 0;
    for (;;) {
      // Only a file that grew past the extra byte reaches this doubling.
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status(LastErrnoCode());
      }
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
  }

  bool CreateEmptyFile(const std::u16string& path) override {
    // Without O_TRUNC an existing regular file is left as it is and still counts as success.
    ScopedFd fd(OpenRegularFile(NativePath(path), O_WRONLY | O_CREAT, 0666));
    return fd.valid();
  }

  std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) override {
    // Without O_CREAT a missing file fails, and a file whose lock is held elsewhere also gives
    // nullptr.
    int fd = OpenRegularFile(NativePath(path), O_WRONLY);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixWritableFile>(fd);
  }

  bool RemoveFile(const std::u16string& path) override { return ::unlink(NativePath(path).c_str()) == 0; }

  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    std::string target = NativePath(to);
    struct stat st {};
    // lstat refuses any entry at the target, including a dangling link.
    if (::lstat(target.c_str(), &st) == 0) return false;
    return ::rename(NativePath(from).c_str(), target.c_str()) == 0;
  }

  bool CopyWholeFile(const std::u16string& from, const std::u16string& to) override {
    ScopedFd in(OpenRegularFile(NativePath(from), O_RDONLY));
    if (!in.valid()) return false;
    // O_TRUNC empties an existing target before the copy.
    ScopedFd out(OpenRegularFile(NativePath(to), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!out.valid()) return false;
    uint8_t chunk[64 * 1024];
    for (;;) {
      ssize_t n = ::read(in.get(), chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      if (!WriteAll(out.get(), chunk, static_cast<size_t>(n))) return false;
    }
  }

  std::u16string ModulePath() override {
    Dl_info info{};
    // dladdr on a function of this module names the object that holds it; realpath resolves links,
    // else the name as loaded is used.
    if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) != 0 && info.dli_fname != nullptr) {
      char resolved[PATH_MAX];
      const char* path = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
      return Utf8ToUtf16(WithoutSoVersion(path));
    }
    return HostExecutablePath();
  }

  std::u16string HostExecutablePath() override {
    char buffer[PATH_MAX];
    // readlink does not end the name with a NUL, so the length is taken from n; failure gives an
    // empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return Utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(n)));
  }

  // The command line never changes: it is read once.
  std::vector<std::u16string> CommandLineArguments() override {
    // A function-local static is built once, even with threads; each call returns a copy.
    static const std::vector<std::u16string> args = ReadCommandLine();
    return args;
  }

  uint32_t CurrentProcessId() override { return static_cast<uint32_t>(::getpid()); }

  LocalDateTime LocalNow() override {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    LocalDateTime now;
    // tm_year counts years from 1900 and tm_mon counts months from 0.
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec;
    // tv_usec / 1000 always lies in 0 to 999.
    now.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return now;
  }

  std::u16string TimeSeparator() override { return u":"; }

  std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) override {
    std::array<uint8_t, 16> digest{};
    unsigned int size = 0;
    // One-shot OpenSSL digest; if it fails the zeroed array is returned, and `size` is not
    // checked.
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
    return digest;
  }

 private:
  // Only its address is used, to find the module that holds this code.
  static void ModuleAnchor() {}
};

}  // namespace

Os& Default() {
  // Built on first call and never destroyed, so it stays usable during process exit.
  static NoDestructor<PosixOs> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
