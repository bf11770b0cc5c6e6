// The operating-system seam. Everything the library needs from the system goes
// through the four services below (files, registry, system, process); nothing
// outside src/platform/os/ includes system headers.
//
// Paths are UTF-16 texts in Windows form. The posix backend reads every '\' as
// '/'. All methods are safe to call from any thread; none throws.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/file_bytes.h"

namespace zvxpp::os {

// A file opened for writing with other writers denied. Closed on destruction.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Appends `bytes` at the end of the file. Returns false on any failure.
  virtual bool Append(std::span<const uint8_t> bytes) = 0;
  // Cuts the file to zero bytes. Returns false on failure.
  virtual bool Truncate() = 0;
  // Current size in bytes, or -1 when unknown.
  virtual int64_t Size() = 0;
};

// An exclusive lock between processes, held until destruction.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Broken-down local time.
struct LocalDateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// ---- Types of the system services added for INI files, the registry and
// system information. Codes and masks have their Windows values on every
// backend, so the layers above need no translation.

// System error codes (the Windows numbering; the posix backend maps errno).
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorBadNetPath = 53;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorMoreData = 234;
inline constexpr uint32_t kErrorNoMoreItems = 259;
inline constexpr uint32_t kErrorPrivilegeNotHeld = 1314;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorNotSameDevice = 17;
inline constexpr uint32_t kErrorWriteProtect = 19;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorHandleDiskFull = 39;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorFilenameTooLong = 206;
inline constexpr uint32_t kErrorIoDevice = 1117;
inline constexpr uint32_t kErrorDiskQuotaExceeded = 1295;
inline constexpr uint32_t kErrorCantResolveFilename = 1921;

// True for the codes that say a write ran out of space (disk or quota).
constexpr bool IsOutOfSpace(uint32_t error) {
  return error == kErrorDiskFull || error == kErrorHandleDiskFull || error == kErrorDiskQuotaExceeded;
}

// The outcome of a call that can fail: success, or the system error code of
// the failure. A code converts to it (kErrorSuccess is success); a bool does
// not, so that `true` is never read as error 1.
class Status {
 public:
  Status() = default;
  Status(uint32_t error) : error_(error) {}  // NOLINT: codes are statuses
  template <class B>
    requires std::same_as<B, bool>
  Status(B) = delete;

  bool ok() const { return error_ == kErrorSuccess; }
  explicit operator bool() const { return ok(); }
  // kErrorSuccess when ok.
  uint32_t error() const { return error_; }
  friend bool operator==(Status, Status) = default;

 private:
  uint32_t error_ = kErrorSuccess;
};

// A value, or the system error code of the failure that kept the call from
// producing it.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a result
  // A failure; a failure without a code reads as kErrorGenFailure.
  Result(Status failure) : error_(failure.ok() ? kErrorGenFailure : failure.error()) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  bool has_value() const { return ok(); }
  explicit operator bool() const { return ok(); }
  // The error code of a failure; kErrorSuccess when ok.
  uint32_t error() const { return error_; }
  Status status() const { return Status(error_); }

  // The value; only when ok.
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return *std::move(value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  uint32_t error_ = kErrorSuccess;
};

// A file open for reading with other writers denied, so that what is read
// of it in parts is one version of it. Closed on destruction.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // The file's size in bytes when it was opened.
  virtual uint64_t Size() const = 0;
  // Reads into `out` from byte `offset` on: the count read, fewer than
  // out.size() only at the end of the file; or the error.
  virtual Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

// File attributes; `kInvalidFileAttributes` answers for a missing file.
inline constexpr uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr uint32_t kFileAttributeHidden = 0x2;
inline constexpr uint32_t kFileAttributeSystem = 0x4;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeArchive = 0x20;
inline constexpr uint32_t kFileAttributeNormal = 0x80;
inline constexpr uint32_t kFileAttributeTemporary = 0x100;
inline constexpr uint32_t kFileAttributeReparsePoint = 0x400;
inline constexpr uint32_t kFileAttributeOffline = 0x1000;
inline constexpr uint32_t kFileAttributeNotContentIndexed = 0x2000;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// How `WriteWholeFile` treats an existing file.
enum class WriteMode {
  kCreateNew,       // fail with kErrorFileExists when the file exists
  kReplaceContent,  // create or cut to zero, then write
};

// A registry key handle. The predefined roots carry the values Windows gives
// them (sign-extended 32-bit constants); other handles come from `OpenRegKey`
// and friends and are closed with `CloseRegKey`.
using RegKey = uintptr_t;
constexpr RegKey PredefinedRegKey(uint32_t value) {
  return static_cast<RegKey>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}
inline constexpr RegKey kHkeyClassesRoot = PredefinedRegKey(0x80000000u);
inline constexpr RegKey kHkeyCurrentUser = PredefinedRegKey(0x80000001u);
inline constexpr RegKey kHkeyLocalMachine = PredefinedRegKey(0x80000002u);
inline constexpr RegKey kHkeyUsers = PredefinedRegKey(0x80000003u);
inline constexpr RegKey kHkeyPerformanceData = PredefinedRegKey(0x80000004u);
inline constexpr RegKey kHkeyCurrentConfig = PredefinedRegKey(0x80000005u);
inline constexpr RegKey kHkeyDynData = PredefinedRegKey(0x80000006u);

// Registry access rights and views.
inline constexpr uint32_t kKeyQueryValue = 0x0001;
inline constexpr uint32_t kKeySetValue = 0x0002;
inline constexpr uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr uint32_t kKeyNotify = 0x0010;
inline constexpr uint32_t kKeyWow64View64 = 0x0100;
inline constexpr uint32_t kKeyWow64View32 = 0x0200;
inline constexpr uint32_t kKeyWow64Views = kKeyWow64View64 | kKeyWow64View32;
inline constexpr uint32_t kReadControl = 0x00020000;
inline constexpr uint32_t kKeyRead = 0x00020019;
inline constexpr uint32_t kKeyAllAccess = 0x000F003F;

// Registry value types.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

// What `QueryRegKeyInfo` tells about a key (lengths in characters).
struct RegKeyInfo {
  uint32_t sub_keys = 0;
  uint32_t max_sub_key_len = 0;
  uint32_t values = 0;
  uint32_t max_value_name_len = 0;
  uint32_t max_value_len = 0;  // bytes
  uint64_t last_write_time = 0;  // FILETIME: 100 ns since 1601-01-01 UTC
};

// A value as stored: its type and bytes.
struct RegValue {
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};

// Extended version information as the system reports it to the process.
struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform_id = 0;   // 2: the NT platform
  uint8_t product_type = 0;   // 1: workstation, 2: domain controller, 3: server
};
inline constexpr uint32_t kPlatformWin32Nt = 2;
inline constexpr uint8_t kProductWorkstation = 1;
// Processor architectures of the native system information.
inline constexpr uint16_t kProcessorArchitectureIntel = 0;
inline constexpr uint16_t kProcessorArchitectureAmd64 = 9;
inline constexpr uint16_t kProcessorArchitectureArm64 = 12;

// ---- The four concerns of the seam. A backend implements each in its own
// source file; a test double replaces the one it fakes.

// Files, locks between processes and file attributes.
class FileService {
 public:
  virtual ~FileService() = default;

  virtual bool FileExists(const std::u16string& path) = 0;
  virtual bool DirectoryExists(const std::u16string& path) = 0;
  // Creates one folder level. Ok when it exists afterwards.
  virtual Status MakeDirectory(const std::u16string& path) = 0;
  // Reads a whole file while denying other writers. The error when the file
  // cannot be opened or read completely.
  virtual Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) = 0;
  // As ReadWholeFile, into bytes that are not zero-filled before the read
  // (large files). The backends read straight into them; this default, which
  // test doubles keep, copies what ReadWholeFile answers.
  virtual Result<FileBytes> ReadWholeFileBytes(const std::u16string& path);
  // A whole file as a read-only view of it mapped into memory, for large
  // files read without a copy; where it cannot be mapped, read as
  // ReadWholeFileBytes reads it. Other writers are not denied once the view
  // is made. For tools that own their process, not for the library in a
  // host: where a mapped file can be shortened (POSIX), a read past its new
  // end raises SIGBUS (see ExitOnMappedReadFault). This default, which test
  // doubles keep, reads.
  virtual Result<FileBytes> MapWholeFile(const std::u16string& path);
  // Opens a file to read it in parts with other writers denied (as
  // ReadWholeFile opens it), for readers that decide from its size and first
  // bytes whether to read the rest. The error when it cannot be opened. This
  // default, which test doubles keep, reads the whole file at once.
  virtual Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path);
  // Creates an empty file when none exists. True when a file exists afterwards.
  virtual bool CreateEmptyFile(const std::u16string& path) = 0;
  // Opens a file for appending with other writers denied, creating it when
  // missing (its folder must exist). Never through a symbolic link or other
  // reparse point at the last component: such a name is refused. None when
  // the file cannot be created or opened or another writer holds it.
  virtual std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) = 0;
  virtual bool RemoveFile(const std::u16string& path) = 0;
  // Renames `from` to `to`; fails when `to` exists.
  virtual bool RenameFile(const std::u16string& from, const std::u16string& to) = 0;
  // Copies `from` over `to`, replacing it.
  virtual bool CopyWholeFile(const std::u16string& from, const std::u16string& to) = 0;
  // Writes `bytes` as the whole content of `path`, denying other readers and
  // writers while it writes, and flushes it to the disk.
  virtual Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, WriteMode mode) = 0;
  // Moves `from` over `to` in one step, replacing `to`. On an error both
  // files are as they were.
  virtual Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) = 0;

  // Attributes of a file or folder; kInvalidFileAttributes when missing.
  virtual uint32_t FileAttributes(const std::u16string& path) = 0;
  virtual bool ChangeFileAttributes(const std::u16string& path, uint32_t attributes) = 0;

  // ---- Saving a small file whole, and the lock between processes that
  // guards its changes.

  // Takes the exclusive lock between processes that guards changes of the
  // file `path`, trying for at most `timeout_ms` (0: once). Nothing is
  // created and nothing beside the file is left: posix locks the file's
  // folder, Windows a named kernel object keyed by the file's full path.
  // None when something other than a file or a link is at `path`, or
  // another process held the lock all that time.
  virtual std::unique_ptr<FileLock> AcquireFileLock(const std::u16string& path, uint32_t timeout_ms) = 0;
  // Makes `bytes` the whole content of the file `path` (created when
  // missing) so that a process ended at any moment leaves the old or the
  // new content whole, and flushes it to the disk. The new content is
  // written beside the file and takes its place in one step, keeping its
  // owner, group and mode (access list and attributes on Windows). A link
  // at the last component is followed only when its owner is the effective
  // user or owns the file it names (else kErrorCantResolveFilename), and
  // then the file it names is replaced the same way. A file that cannot be
  // replaced (hard-linked, a folder that cannot be written, an owner that
  // cannot be kept) is written in place: room for the new length is
  // reserved first (the file is left alone when that fails), then the new
  // bytes and zeros up to the old length are written, synced, and the file
  // cut to the new length. A hard-linked file the effective user does not
  // own is refused (kErrorAccessDenied). A full disk leaves the file as it
  // was.
  virtual Status SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) = 0;
  // The temporary copies that interrupted saves of `path` left beside it
  // (or beside the file its followed link names) and that the effective
  // user owns, newest first. Only names SaveWholeFile gives are listed.
  virtual std::vector<std::u16string> SaveLeftovers(const std::u16string& path) = 0;
  // Steps of SaveWholeFile, in the order a save takes them.
  enum class SaveStep {
    kCreate,        // the temporary copy exists, empty
    kReserve,       // room for the new length is reserved (copy or file)
    kWrite,         // the new bytes are in the temporary copy
    kSync,          // what was written is on the disk
    kRename,        // the copy has taken the file's name
    kFolderSync,    // the folder's new entry is on the disk
    kInPlaceWrite,  // the new bytes, then zeros to the old length, are over the old bytes
    kLengthChange,  // the file is cut to the new length
  };
  // Told by the backend as each step of a save ends; does nothing. Test
  // doubles observe saves through it.
  virtual void SaveStepDone(SaveStep /*step*/) {}
};

// The registry. Each call returns 0 or a system error code, as the registry
// API does. `key` is a predefined root or a handle from an earlier open or
// create; access masks may carry the view bits kKeyWow64_64Key or
// kKeyWow64_32Key.
class RegistryService {
 public:
  virtual ~RegistryService() = default;

  virtual uint32_t OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) = 0;
  // Opens or creates a non-volatile key.
  virtual uint32_t CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) = 0;
  virtual uint32_t CloseRegKey(RegKey key) = 0;
  virtual uint32_t FlushRegKey(RegKey key) = 0;
  // Type and size of a value without its data.
  virtual uint32_t QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) = 0;
  // Reads a value of at most `capacity` bytes: kErrorMoreData when larger.
  virtual uint32_t QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) = 0;
  virtual uint32_t SetRegValue(RegKey key, const std::u16string& name, uint32_t type,
                               std::span<const uint8_t> data) = 0;
  virtual uint32_t DeleteRegValue(RegKey key, const std::u16string& name) = 0;
  // Deletes a key without subkeys. With `view_aware`, uses the view-aware
  // deletion with `view_bits` when the system has it.
  virtual uint32_t DeleteRegKey(RegKey key, const std::u16string& sub_key, uint32_t view_bits, bool view_aware) = 0;
  // The name of subkey / value number `index`, read into a buffer of
  // `capacity` characters including the terminator (kErrorMoreData when it
  // does not fit, kErrorNoMoreItems past the end).
  virtual uint32_t EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) = 0;
  virtual uint32_t EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) = 0;
  virtual uint32_t QueryRegKeyInfo(RegKey key, RegKeyInfo* info) = 0;
  virtual uint32_t ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) = 0;
  virtual uint32_t LoadRegHive(RegKey key, const std::u16string& sub_key, const std::u16string& file) = 0;
  virtual uint32_t UnloadRegHive(RegKey key, const std::u16string& sub_key) = 0;
  virtual uint32_t RestoreRegKey(RegKey key, const std::u16string& file, uint32_t flags) = 0;
  virtual uint32_t ReplaceRegKey(RegKey key, const std::u16string& sub_key, const std::u16string& new_file,
                                 const std::u16string& old_file) = 0;
  virtual uint32_t SaveRegKey(RegKey key, const std::u16string& file) = 0;
};

// The system around the process: command line, environment, known folders,
// paths, locale and text, and the facts the system tells about itself.
class SystemService {
 public:
  virtual ~SystemService() = default;

  // The host process's command-line parameters without the program name;
  // valid as long as the service (asked on every log line: no copy).
  virtual const std::vector<std::u16string>& CommandLineArguments() = 0;
  // `text` with %NAME% replaced from the environment (unknown names stay as
  // written); empty on failure.
  virtual std::u16string ExpandEnvironment(const std::u16string& text) = 0;
  // The variable's value; none when it is not set.
  virtual std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) = 0;
  // The shell's path of known folder `csidl` (not created); empty on failure.
  virtual std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) = 0;
  // The long form of an existing path; empty on failure (missing path).
  virtual std::u16string LongPathName(const std::u16string& path) = 0;
  // `file` combined with `dir` and canonicalised ("." and ".." removed);
  // empty on failure or when the result does not fit 260 characters.
  virtual std::u16string CombinePath(const std::u16string& dir, const std::u16string& file) = 0;

  // The time separator of the user's locale settings (":" on most).
  virtual std::u16string TimeSeparator() = 0;
  // The decimal separator of the user's locale settings.
  virtual std::u16string DecimalSeparator() = 0;
  // True on a system with a double-byte (far-east) character set enabled.
  virtual bool FarEastLocale() = 0;
  // Decodes bytes in the system's ANSI code page (bytes without a byte-order
  // mark).
  virtual std::u16string DecodeAnsi(std::span<const uint8_t> bytes) = 0;
  // Upper-case folding of the whole character set, independent of locale.
  virtual std::u16string UpperCase(std::u16string_view text) = 0;
  // MD5 digest (RFC 1321) computed by the platform's crypto provider.
  virtual std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) = 0;

  // None when the system cannot tell.
  virtual std::optional<OsVersion> GetVersion() = 0;
  // The native processor architecture (kProcessorArchitecture...).
  virtual uint16_t NativeProcessorArchitecture() = 0;
  // Whether this process runs under WOW64; none when the system has no such
  // query or it failed.
  virtual std::optional<bool> IsWow64Process() = 0;
  // The account name of the current user; none on failure.
  virtual std::optional<std::u16string> UserName() = 0;
  // Full path of the system module kernel32.dll (its drive names the system
  // drive); empty where there is none.
  virtual std::u16string SystemModulePath() = 0;
};

// The process and its clock.
class ProcessService {
 public:
  virtual ~ProcessService() = default;

  // Full path of the library's own module file.
  virtual std::u16string ModulePath() = 0;
  // Full path of the host process's executable.
  virtual std::u16string HostExecutablePath() = 0;
  virtual uint32_t CurrentProcessId() = 0;
  virtual LocalDateTime LocalNow() = 0;

  // Host texts that arrive as numbers. The zero-terminated UTF-16 text at
  // `address` in this process, copied without touching memory that is not
  // readable: none when `address` cannot be a user-space address (below
  // kLowestTextAddress, negative, above the system's user-space limit), when
  // the memory there is not committed readable memory, or when no terminator
  // comes within `max_units` units.
  static constexpr int64_t kLowestTextAddress = 0x10000;
  virtual std::optional<std::u16string> ReadTextAt(int64_t address, size_t max_units) = 0;
};

// ---- Access

// One implementation of each concern. A member left null in an override
// keeps the one in force.
struct Services {
  FileService* files = nullptr;
  RegistryService* registry = nullptr;
  SystemService* system = nullptr;
  ProcessService* process = nullptr;
};

// The backend of this build (win32 or posix); every part lives for the whole
// process.
Services Default();

// The concerns in force: the backend's unless a test installed others. Every
// member is set.
Services Current();
FileService& Files();
RegistryService& Registry();
SystemService& System();
ProcessService& Process();

// Makes a read of a mapped file (MapWholeFile) that faults because another
// process shortened the file end the process with `message` on standard
// error and `exit_code`, instead of a crash by signal. Process-wide, for
// tools that own their process, never for the library in a host. Where a
// mapped file cannot be shortened (Windows), there is nothing to do.
void ExitOnMappedReadFault(std::string_view message, int exit_code);

// Installs the non-null members of `replacement` in force for its lifetime
// (tests and tools only). Overrides nest; each ends in reverse order.
class ScopedOverride {
 public:
  explicit ScopedOverride(const Services& replacement);
  ~ScopedOverride();
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  Services replaced_;  // what was in force before, for the members replaced
  Services installed_;
};

// ---- Forwarding bases of test doubles: each forwards every call of its
// concern to another implementation, so that a double overrides only what it
// fakes.

class FilesWrapper : public FileService {
 public:
  explicit FilesWrapper(FileService& target) : target_(target) {}

  bool FileExists(const std::u16string& path) override { return target_.FileExists(path); }
  bool DirectoryExists(const std::u16string& path) override { return target_.DirectoryExists(path); }
  Status MakeDirectory(const std::u16string& path) override { return target_.MakeDirectory(path); }
  Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    return target_.ReadWholeFile(path);
  }
  // ReadWholeFileBytes, MapWholeFile and OpenForReading are not forwarded:
  // they go through ReadWholeFile, so a double that fakes ReadWholeFile fakes
  // them all.
  bool CreateEmptyFile(const std::u16string& path) override { return target_.CreateEmptyFile(path); }
  std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) override {
    return target_.OpenForAppend(path);
  }
  bool RemoveFile(const std::u16string& path) override { return target_.RemoveFile(path); }
  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    return target_.RenameFile(from, to);
  }
  bool CopyWholeFile(const std::u16string& from, const std::u16string& to) override {
    return target_.CopyWholeFile(from, to);
  }
  Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, WriteMode mode) override {
    return target_.WriteWholeFile(path, bytes, mode);
  }
  Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) override {
    return target_.ReplaceExistingFile(from, to);
  }
  uint32_t FileAttributes(const std::u16string& path) override { return target_.FileAttributes(path); }
  bool ChangeFileAttributes(const std::u16string& path, uint32_t attributes) override {
    return target_.ChangeFileAttributes(path, attributes);
  }
  std::unique_ptr<FileLock> AcquireFileLock(const std::u16string& path, uint32_t timeout_ms) override {
    return target_.AcquireFileLock(path, timeout_ms);
  }
  Status SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) override {
    return target_.SaveWholeFile(path, bytes);
  }
  std::vector<std::u16string> SaveLeftovers(const std::u16string& path) override {
    return target_.SaveLeftovers(path);
  }
  void SaveStepDone(SaveStep step) override { target_.SaveStepDone(step); }

 protected:
  FileService& target() { return target_; }

 private:
  FileService& target_;
};

class SystemWrapper : public SystemService {
 public:
  explicit SystemWrapper(SystemService& target) : target_(target) {}

  const std::vector<std::u16string>& CommandLineArguments() override { return target_.CommandLineArguments(); }
  std::u16string ExpandEnvironment(const std::u16string& text) override {
    return target_.ExpandEnvironment(text);
  }
  std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override {
    return target_.EnvironmentVariable(name);
  }
  std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) override {
    return target_.ShellFolderPath(owner_window, csidl);
  }
  std::u16string LongPathName(const std::u16string& path) override { return target_.LongPathName(path); }
  std::u16string CombinePath(const std::u16string& dir, const std::u16string& file) override {
    return target_.CombinePath(dir, file);
  }
  std::u16string TimeSeparator() override { return target_.TimeSeparator(); }
  std::u16string DecimalSeparator() override { return target_.DecimalSeparator(); }
  bool FarEastLocale() override { return target_.FarEastLocale(); }
  std::u16string DecodeAnsi(std::span<const uint8_t> bytes) override { return target_.DecodeAnsi(bytes); }
  std::u16string UpperCase(std::u16string_view text) override { return target_.UpperCase(text); }
  std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) override { return target_.Md5(bytes); }
  std::optional<OsVersion> GetVersion() override { return target_.GetVersion(); }
  uint16_t NativeProcessorArchitecture() override { return target_.NativeProcessorArchitecture(); }
  std::optional<bool> IsWow64Process() override { return target_.IsWow64Process(); }
  std::optional<std::u16string> UserName() override { return target_.UserName(); }
  std::u16string SystemModulePath() override { return target_.SystemModulePath(); }

 protected:
  SystemService& target() { return target_; }

 private:
  SystemService& target_;
};

class ProcessWrapper : public ProcessService {
 public:
  explicit ProcessWrapper(ProcessService& target) : target_(target) {}

  std::u16string ModulePath() override { return target_.ModulePath(); }
  std::u16string HostExecutablePath() override { return target_.HostExecutablePath(); }
  uint32_t CurrentProcessId() override { return target_.CurrentProcessId(); }
  LocalDateTime LocalNow() override { return target_.LocalNow(); }
  std::optional<std::u16string> ReadTextAt(int64_t address, size_t max_units) override {
    return target_.ReadTextAt(address, max_units);
  }

 protected:
  ProcessService& target() { return target_; }

 private:
  ProcessService& target_;
};

}  // namespace zvxpp::os
