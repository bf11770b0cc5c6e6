// posix emulation of files: reads, writes, replacement, attributes (locks
// between processes live in posix_lock.cc, whole-file saves in posix_save.cc).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "base/no_destructor.h"
#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

bool HiddenName(const std::string& native) {
  size_t slash = native.find_last_of('/');
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  return name.size() > 1 && name[0] == '.' && name != "..";
}

// Reads a whole file with other writers denied into `Bytes` (a byte
// container with data(), size() and resize()), sized once from the file's
// size. A file that grew meanwhile is read on; every read stays inside the
// buffer, and the result ends at what was read.
template <class Bytes>
Result<Bytes> ReadWholeFileInto(const std::u16string& path) {
  ScopedFd fd(OpenRegularFile(NativePath(path), O_RDONLY));
  if (!fd.valid()) return Status(LastErrnoCode());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Status(LastErrnoCode());
  // Other writers of this library hold an exclusive lock; a shared one denies them.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return Status(LastErrnoCode());
  // One byte more than the file holds, so that its end is seen without a second buffer.
  Bytes bytes(static_cast<size_t>(st.st_size) + 1);
  size_t filled = 0;
  for (;;) {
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

// A file's bytes mapped read-only, unmapped when it goes.
class MappedView final : public FileBytes::Keeper {
 public:
  MappedView(void* view, size_t size) : view_(view), size_(size) {}
  ~MappedView() override { ::munmap(view_, size_); }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

 private:
  void* view_;
  size_t size_;
};

// What ExitOnMappedReadFault set up, for the signal handler: a copy of the
// message (only async-signal-safe calls may follow the fault).
char g_fault_message[512];
size_t g_fault_message_size = 0;
int g_fault_exit_code = 1;

extern "C" void OnMappedReadFault(int) {
  ssize_t ignored = ::write(STDERR_FILENO, g_fault_message, g_fault_message_size);
  (void)ignored;
  ::_exit(g_fault_exit_code);
}

// Holds an exclusive advisory lock for its lifetime: the posix form of
// "open for writing with other writers denied".
class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  bool Append(std::span<const uint8_t> bytes) override {
    if (::lseek(fd_.get(), 0, SEEK_END) < 0) return false;
    return WriteAll(fd_.get(), bytes.data(), bytes.size());
  }
  bool Truncate() override { return ::ftruncate(fd_.get(), 0) == 0; }
  int64_t Size() override {
    struct stat st {};
    return ::fstat(fd_.get(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }

 private:
  ScopedFd fd_;
};

// A file read in parts under a shared advisory lock, which denies the
// writers of this library.
class PosixReadableFile final : public ReadableFile {
 public:
  // Owns `fd`.
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  // Denies other writers and notes the size; false on failure (errno).
  bool TakeSharedLock() {
    struct stat st {};
    if (::flock(fd_.get(), LOCK_SH | LOCK_NB) != 0 || ::fstat(fd_.get(), &st) != 0) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  uint64_t Size() const override { return size_; }
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    size_t filled = 0;
    while (filled < out.size()) {
      ssize_t n = ::pread(fd_.get(), out.data() + filled, out.size() - filled, static_cast<off_t>(offset + filled));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status(LastErrnoCode());
      }
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    return filled;
  }

 private:
  ScopedFd fd_;
  uint64_t size_ = 0;
};

}  // namespace

void ExitOnMappedReadFault(std::string_view message, int exit_code) {
  g_fault_message_size = std::min(message.size(), sizeof g_fault_message);
  std::memcpy(g_fault_message, message.data(), g_fault_message_size);
  g_fault_exit_code = exit_code;
  struct sigaction action {};
  action.sa_handler = OnMappedReadFault;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

uint32_t LastErrnoCode() {
  uint32_t code = ErrnoToErrorCode(errno);
  return code != kErrorSuccess ? code : kErrorAccessDenied;
}

ScopedFd::~ScopedFd() {
  if (fd_ >= 0) {
    int saved = errno;
    ::close(fd_);
    errno = saved;
  }
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int OpenRegularFile(const std::string& native, int flags, unsigned mode) {
  // Without O_NONBLOCK, opening a FIFO blocks until the other end opens.
  int fd = ::open(native.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    errno = error;
    return -1;
  }
  // Regular files ignore O_NONBLOCK; clear it so the descriptor reads plainly.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

uint32_t ErrnoToErrorCode(int error) {
  switch (error) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case EEXIST: return kErrorFileExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC: return kErrorDiskFull;
    case EDQUOT: return kErrorDiskQuotaExceeded;
    case EROFS: return kErrorWriteProtect;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EXDEV: return kErrorNotSameDevice;
    case ELOOP: return kErrorCantResolveFilename;
    case EIO: return kErrorIoDevice;
    default: return kErrorGenFailure;
  }
}

namespace {

class PosixFiles final : public FileService {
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
    if (error == kErrorFileExists && DirectoryExists(path)) return kErrorSuccess;
    return error == kErrorFileExists ? kErrorAccessDenied : error;
  }

  Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    return ReadWholeFileInto<std::vector<uint8_t>>(path);
  }

  Result<FileBytes> ReadWholeFileBytes(const std::u16string& path) override {
    return ReadWholeFileInto<FileBytes>(path);
  }

  Result<FileBytes> MapWholeFile(const std::u16string& path) override {
    ScopedFd fd(OpenRegularFile(NativePath(path), O_RDONLY));
    if (!fd.valid()) return Status(LastErrnoCode());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Status(LastErrnoCode());
    if (st.st_size <= 0 || static_cast<uintmax_t>(st.st_size) > std::numeric_limits<size_t>::max()) {
      return ReadWholeFileBytes(path);
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    // Some file systems cannot map files: those are read.
    if (view == MAP_FAILED) return ReadWholeFileBytes(path);
    return FileBytes(std::span<const uint8_t>(static_cast<const uint8_t*>(view), size),
                     std::make_unique<MappedView>(view, size));
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override {
    int fd = OpenRegularFile(NativePath(path), O_RDONLY);
    if (fd < 0) return Status(LastErrnoCode());
    auto file = std::make_unique<PosixReadableFile>(fd);
    if (!file->TakeSharedLock()) return Status(LastErrnoCode());
    return std::unique_ptr<ReadableFile>(std::move(file));
  }

  bool CreateEmptyFile(const std::u16string& path) override {
    // Never through a link: a dangling one would create the file it names.
    ScopedFd fd(OpenRegularFile(NativePath(path), O_WRONLY | O_CREAT | O_NOFOLLOW, 0666));
    return fd.valid();
  }

  std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) override {
    // O_NOFOLLOW: a symbolic link at the last component fails (ELOOP).
    int fd = OpenRegularFile(NativePath(path), O_WRONLY | O_CREAT | O_NOFOLLOW, 0666);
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
    if (::lstat(target.c_str(), &st) == 0) return false;
    return ::rename(NativePath(from).c_str(), target.c_str()) == 0;
  }

  bool CopyWholeFile(const std::u16string& from, const std::u16string& to) override {
    ScopedFd in(OpenRegularFile(NativePath(from), O_RDONLY));
    if (!in.valid()) return false;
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

  uint32_t FileAttributes(const std::u16string& path) override {
    std::string native = NativePath(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return kInvalidFileAttributes;
    uint32_t attributes = 0;
    if (S_ISLNK(st.st_mode)) {
      attributes |= kFileAttributeReparsePoint;
      struct stat target {};
      if (::stat(native.c_str(), &target) == 0) st.st_mode = target.st_mode;
    }
    attributes |= S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= kFileAttributeReadOnly;
    if (HiddenName(native)) attributes |= kFileAttributeHidden;
    return attributes;
  }

  bool ChangeFileAttributes(const std::u16string& path, uint32_t attributes) override {
    std::string native = NativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    if ((attributes & kFileAttributeReadOnly) != 0) {
      mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
      mode |= S_IWUSR;
    }
    return mode == (st.st_mode & 07777) || ::chmod(native.c_str(), mode) == 0;
  }

  Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, WriteMode mode) override {
    int flags = O_WRONLY | O_CREAT | (mode == WriteMode::kCreateNew ? O_EXCL : 0);
    ScopedFd fd(OpenRegularFile(NativePath(path), flags, 0666));
    if (!fd.valid()) return LastErrnoCode();
    // Readers and writers of this library hold advisory locks: wait for none.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return LastErrnoCode();
    if (::ftruncate(fd.get(), 0) != 0 || !WriteAll(fd.get(), bytes.data(), bytes.size()) || ::fsync(fd.get()) != 0) {
      return LastErrnoCode();
    }
    return kErrorSuccess;
  }

  Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) override {
    std::string source = NativePath(from);
    std::string target = NativePath(to);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      // Renaming over a link would cut it from the file it names.
      if (S_ISLNK(st.st_mode) || st.st_nlink > 1 || !S_ISREG(st.st_mode)) return kErrorAccessDenied;
      // A file another user of this library holds is not replaced.
      ScopedFd held(OpenRegularFile(target, O_RDONLY));
      if (held.valid() && ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) return kErrorSharingViolation;
      // The new file takes the old one's owner, group and mode (the owner
      // first: a change of owner clears the set-id bits). Where that is not
      // permitted the replacement is refused, and the caller writes in place.
      struct stat fresh {};
      if (::lstat(source.c_str(), &fresh) != 0) return LastErrnoCode();
      if ((fresh.st_uid != st.st_uid || fresh.st_gid != st.st_gid) &&
          ::lchown(source.c_str(), st.st_uid, st.st_gid) != 0) {
        return LastErrnoCode();
      }
      if (::chmod(source.c_str(), st.st_mode & 07777) != 0) return LastErrnoCode();
      if (::rename(source.c_str(), target.c_str()) != 0) return LastErrnoCode();
      return kErrorSuccess;
    }
    return ::rename(source.c_str(), target.c_str()) == 0 ? kErrorSuccess : LastErrnoCode();
  }

  std::unique_ptr<FileLock> AcquireFileLock(const std::u16string& path, uint32_t timeout_ms) override {
    return AcquirePosixFileLock(path, timeout_ms);
  }
  Status SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) override {
    return SavePosixFile(path, bytes);
  }
  std::vector<std::u16string> SaveLeftovers(const std::u16string& path) override { return PosixSaveLeftovers(path); }
};

}  // namespace

FileService& BackendFiles() {
  static NoDestructor<PosixFiles> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
