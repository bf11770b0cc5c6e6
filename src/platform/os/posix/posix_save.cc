// posix emulation: whole-file saves that a crash cannot tear (a synced copy
// beside the file renamed over it, the folder synced after), with the link
// and ownership rules of a folder other users may write to.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "base/utf.h"
#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

using Step = FileService::SaveStep;

constexpr size_t kTempRandomDigits = 16;
constexpr std::string_view kTempSuffix = ".tmp";
constexpr int kTempNameAttempts = 8;

void Done(Step step) { Files().SaveStepDone(step); }

uint64_t RandomBits() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// "<name>.<16 hex digits>.tmp": a name no other save picks by chance.
std::string TempNameFor(const std::string& name) {
  char digits[kTempRandomDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(RandomBits()));
  return name + "." + digits + std::string(kTempSuffix);
}

bool IsTempNameFor(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + 1 + kTempRandomDigits + kTempSuffix.size()) return false;
  if (!entry.starts_with(name) || entry[name.size()] != '.' || !entry.ends_with(kTempSuffix)) return false;
  std::string_view digits = entry.substr(name.size() + 1, kTempRandomDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A file's folder and name.
struct Place {
  std::string folder;
  std::string name;
};

Place PlaceOf(const std::string& native) {
  size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return {".", native};
  return {slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1)};
}

// The file a save of `native` writes: `native` itself, or the file a link
// there names when its owner is the effective user or owns that file (the
// rule Linux applies to links in sticky folders). A dangling link is never
// followed: nothing is created through a link.
Status ResolveSaveTarget(const std::string& native, std::string* file) {
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) {
    if (errno != ENOENT) return LastErrnoCode();
    *file = native;
    return kErrorSuccess;
  }
  if (!S_ISLNK(st.st_mode)) {
    *file = native;
    return kErrorSuccess;
  }
  struct stat target {};
  if (::stat(native.c_str(), &target) != 0) return kErrorCantResolveFilename;
  if (st.st_uid != ::geteuid() && st.st_uid != target.st_uid) return kErrorCantResolveFilename;
  char* real = ::realpath(native.c_str(), nullptr);
  if (real == nullptr) return kErrorCantResolveFilename;
  *file = real;
  std::free(real);
  return kErrorSuccess;
}

// Room for `size` bytes, so that the writes after it cannot run out of
// space. File systems without reservation grow the file instead.
Status Reserve(int fd, off_t size) {
  if (size <= 0) return kErrorSuccess;
  int error = ::posix_fallocate(fd, 0, size);
  if (error == 0) return kErrorSuccess;
  if (error != EOPNOTSUPP && error != EINVAL) return ErrnoToErrorCode(error);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= size) return kErrorSuccess;
  return ::ftruncate(fd, size) == 0 ? kErrorSuccess : Status(LastErrnoCode());
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

// A folder's new entries on the disk. Some file systems cannot sync a
// folder: they have nothing to sync.
Status SyncFolder(int dir_fd) {
  if (::fsync(dir_fd) == 0 || errno == EINVAL || errno == EROFS) return kErrorSuccess;
  return LastErrnoCode();
}

// Writes `bytes` over the file `name` of the folder: reserve the new
// length, write the new bytes and zeros up to the old length, sync, cut,
// sync. Up to the cut the file holds the old or the new bytes followed by
// zeros only; a process ended while the bytes go over the old ones leaves a
// mix of both.
Status WriteInPlace(int dir_fd, const std::string& name, std::span<const uint8_t> bytes) {
  ScopedFd fd(::openat(dir_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return LastErrnoCode();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return LastErrnoCode();
  if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return LastErrnoCode();
  const off_t old_size = st.st_size;
  const auto new_size = static_cast<off_t>(bytes.size());
  if (new_size > old_size) {
    if (Status reserved = Reserve(fd.get(), new_size); !reserved.ok()) {
      if (::ftruncate(fd.get(), old_size) != 0) return LastErrnoCode();
      return reserved;
    }
    Done(Step::kReserve);
  }
  if (!WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0)) return LastErrnoCode();
  if (old_size > new_size) {
    static constexpr uint8_t kZeros[4096] = {};
    for (off_t at = new_size; at < old_size;) {
      const auto chunk = static_cast<size_t>(std::min<off_t>(old_size - at, sizeof kZeros));
      if (!WriteAllAt(fd.get(), kZeros, chunk, at)) return LastErrnoCode();
      at += static_cast<off_t>(chunk);
    }
  }
  Done(Step::kInPlaceWrite);
  if (::fsync(fd.get()) != 0) return LastErrnoCode();
  Done(Step::kSync);
  if (old_size > new_size) {
    if (::ftruncate(fd.get(), new_size) != 0) return LastErrnoCode();
    Done(Step::kLengthChange);
    if (::fsync(fd.get()) != 0) return LastErrnoCode();
  }
  return kErrorSuccess;
}

// The outcome of a replacement through a copy; `in_place` when the file
// can still be written in place instead (the copy could not be made or
// given the file's owner).
struct Replacement {
  Status status;
  bool in_place = false;
};

// Writes `bytes` into a fresh copy beside the file `name` and renames it
// over the file; `old` is the file's state, null when it is missing.
Replacement ReplaceThroughCopy(int dir_fd, const std::string& name, const struct stat* old,
                               std::span<const uint8_t> bytes) {
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && raw < 0; ++attempt) {
    temp = TempNameFor(name);
    raw = ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    const int error = errno;
    return {ErrnoToErrorCode(error), error == EACCES || error == EPERM || error == EROFS || error == EEXIST};
  }
  ScopedFd fd(raw);
  Done(Step::kCreate);
  auto discard = [&](Status status, bool in_place = false) {
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return Replacement{status, in_place};
  };
  if (old != nullptr) {
    // The owner first: a change of owner clears the set-id bits.
    struct stat fresh {};
    if (::fstat(fd.get(), &fresh) != 0) return discard(LastErrnoCode());
    if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid) &&
        ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      return discard(LastErrnoCode(), /*in_place=*/true);
    }
    if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return discard(LastErrnoCode(), /*in_place=*/true);
  }
  if (Status reserved = Reserve(fd.get(), static_cast<off_t>(bytes.size())); !reserved.ok()) return discard(reserved);
  Done(Step::kReserve);
  if (!WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0)) return discard(LastErrnoCode());
  Done(Step::kWrite);
  if (::fsync(fd.get()) != 0) return discard(LastErrnoCode());
  Done(Step::kSync);
  if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) return discard(LastErrnoCode());
  Done(Step::kRename);
  Status synced = SyncFolder(dir_fd);
  if (synced.ok()) Done(Step::kFolderSync);
  return {synced};
}

}  // namespace

Status SavePosixFile(const std::u16string& path, std::span<const uint8_t> bytes) {
  std::string file;
  if (Status resolved = ResolveSaveTarget(NativePath(path), &file); !resolved.ok()) return resolved;
  Place place = PlaceOf(file);
  ScopedFd dir(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return LastErrnoCode();
  struct stat st {};
  const bool exists = ::fstatat(dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return LastErrnoCode();
  if (exists) {
    if (S_ISLNK(st.st_mode)) return kErrorCantResolveFilename;  // a link put there meanwhile
    if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
    if (st.st_nlink > 1) {
      // Replacing would cut the file from its other names.
      if (st.st_uid != ::geteuid()) return kErrorAccessDenied;
      return WriteInPlace(dir.get(), place.name, bytes);
    }
    // A file another user of this library holds is not replaced.
    ScopedFd held(::openat(dir.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (held.valid() && ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) return kErrorSharingViolation;
  }
  Replacement replaced = ReplaceThroughCopy(dir.get(), place.name, exists ? &st : nullptr, bytes);
  if (replaced.status.ok() || !replaced.in_place || !exists) return replaced.status;
  return WriteInPlace(dir.get(), place.name, bytes);
}

std::vector<std::u16string> PosixSaveLeftovers(const std::u16string& path) {
  std::string file;
  if (!ResolveSaveTarget(NativePath(path), &file).ok()) return {};
  Place place = PlaceOf(file);
  DIR* dir = ::opendir(place.folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::pair<timespec, std::string>> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTempNameFor(entry->d_name, place.name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    found.emplace_back(st.st_mtim, place.folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec : a.first.tv_nsec > b.first.tv_nsec;
  });
  std::vector<std::u16string> paths;
  for (auto& [time, name] : found) paths.push_back(Utf8ToUtf16(name));
  return paths;
}

}  // namespace zvxpp::os
