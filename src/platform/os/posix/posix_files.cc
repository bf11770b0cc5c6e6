// posix emulation: file attributes, whole-file writes, replacement, text
// decoding and case folding.
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>

#include "base/utf.h"
#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

bool HiddenName(const std::string& native) {
  size_t slash = native.find_last_of('/');
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  return name.size() > 1 && name[0] == '.' && name != "..";
}

// A locale with the full Unicode case tables, when the system has one.
locale_t UnicodeLocale() {
  static locale_t locale = [] {
    locale_t found = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (found == static_cast<locale_t>(nullptr)) {
      found = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    }
    return found;
  }();
  return locale;
}

}  // namespace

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

uint32_t SystemServices::FileAttributes(const std::u16string& path) {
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

bool SystemServices::ChangeFileAttributes(const std::u16string& path, uint32_t attributes) {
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

Status SystemServices::WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes,
                                       WriteMode mode) {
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

Status SystemServices::ReplaceExistingFile(const std::u16string& from, const std::u16string& to) {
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

// Well-formed UTF-8 as such; every other byte as its Latin-1 character.
std::u16string SystemServices::DecodeAnsi(std::span<const uint8_t> bytes) { return Utf8OrLatin1ToUtf16(bytes); }

std::u16string SystemServices::UpperCase(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  locale_t locale = UnicodeLocale();
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodePoint(text, i);
    if (cp >= u'a' && cp <= u'z') {
      cp -= 32;
    } else if (cp >= 0x80 && !(cp >= 0xD800 && cp <= 0xDFFF) && locale != static_cast<locale_t>(nullptr)) {
      cp = static_cast<uint32_t>(::towupper_l(static_cast<wint_t>(cp), locale));
    }
    AppendCodePoint(out, cp);
  }
  return out;
}

}  // namespace zvxpp::os
