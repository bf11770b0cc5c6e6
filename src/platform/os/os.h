// The operating-system seam. Everything the library needs from the system goes
// through `Os`; nothing outside src/platform/os/ includes system headers.
//
// Paths are UTF-16 texts in Windows form. The posix backend reads every '\' as
// '/'. All methods are safe to call from any thread; none throws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

class Os {
 public:
  virtual ~Os() = default;

  // ---- Files -----------------------------------------------------------
  virtual bool FileExists(const std::u16string& path) = 0;
  virtual bool DirectoryExists(const std::u16string& path) = 0;
  // Creates one folder level. True when it exists afterwards.
  virtual bool CreateDirectory(const std::u16string& path) = 0;
  // Reads a whole file while denying other writers. None when the file
  // cannot be opened or read completely.
  virtual std::optional<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) = 0;
  // Creates an empty file when none exists. True when a file exists afterwards.
  virtual bool CreateEmptyFile(const std::u16string& path) = 0;
  // Opens an existing file for appending with other writers denied.
  // None when the file is missing or held by another writer.
  virtual std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) = 0;
  virtual bool DeleteFile(const std::u16string& path) = 0;
  // Renames `from` to `to`; fails when `to` exists.
  virtual bool RenameFile(const std::u16string& from, const std::u16string& to) = 0;
  // Copies `from` over `to`, replacing it.
  virtual bool CopyFile(const std::u16string& from, const std::u16string& to) = 0;

  // ---- Process ---------------------------------------------------------
  // Full path of the library's own module file.
  virtual std::u16string ModulePath() = 0;
  // Full path of the host process's executable.
  virtual std::u16string HostExecutablePath() = 0;
  // The host process's command-line parameters without the program name.
  virtual std::vector<std::u16string> CommandLineArguments() = 0;
  virtual uint32_t CurrentProcessId() = 0;

  // ---- Clock and locale ------------------------------------------------
  virtual LocalDateTime LocalNow() = 0;
  // The time separator of the user's locale settings (":" on most).
  virtual std::u16string TimeSeparator() = 0;

  // ---- Crypto ----------------------------------------------------------
  // MD5 digest (RFC 1321) computed by the platform's crypto provider.
  virtual std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) = 0;
};

// Forwards every call to another `Os`; a test double derives from it and
// overrides only what it fakes.
class OsWrapper : public Os {
 public:
  explicit OsWrapper(Os& target) : target_(target) {}

  bool FileExists(const std::u16string& path) override { return target_.FileExists(path); }
  bool DirectoryExists(const std::u16string& path) override { return target_.DirectoryExists(path); }
  bool CreateDirectory(const std::u16string& path) override { return target_.CreateDirectory(path); }
  std::optional<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    return target_.ReadWholeFile(path);
  }
  bool CreateEmptyFile(const std::u16string& path) override { return target_.CreateEmptyFile(path); }
  std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) override {
    return target_.OpenForAppend(path);
  }
  bool DeleteFile(const std::u16string& path) override { return target_.DeleteFile(path); }
  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    return target_.RenameFile(from, to);
  }
  bool CopyFile(const std::u16string& from, const std::u16string& to) override {
    return target_.CopyFile(from, to);
  }
  std::u16string ModulePath() override { return target_.ModulePath(); }
  std::u16string HostExecutablePath() override { return target_.HostExecutablePath(); }
  std::vector<std::u16string> CommandLineArguments() override { return target_.CommandLineArguments(); }
  uint32_t CurrentProcessId() override { return target_.CurrentProcessId(); }
  LocalDateTime LocalNow() override { return target_.LocalNow(); }
  std::u16string TimeSeparator() override { return target_.TimeSeparator(); }
  std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) override { return target_.Md5(bytes); }

 protected:
  Os& target() { return target_; }

 private:
  Os& target_;
};

// The backend of this build (win32 or posix); lives for the whole process.
Os& Default();

// The Os in force: the default backend unless a test installed another.
Os& Current();

// Installs `replacement` as Current() for its lifetime (tests only).
class ScopedOverride {
 public:
  explicit ScopedOverride(Os& replacement);
  ~ScopedOverride();
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  Os* previous_;
};

}  // namespace zvxpp::os
