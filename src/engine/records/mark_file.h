// One change of a mark file, safe against other processes of this library:
// the load, the change and the save run under a lock between processes, and
// the save replaces the file in one step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/PSafeIniFile.h"
#include "platform/os/os.h"

namespace zvxpp {

// The exclusive lock of a mark file between processes: the lock file
// "<path>.lock" beside it (its folder is created when missing). Waits at
// most `kTimeoutMs`; a lock that cannot be had leaves `Held()` false and
// the caller goes on without it.
class MarkFileLock {
 public:
  static constexpr uint32_t kTimeoutMs = 5000;

  explicit MarkFileLock(const std::u16string& path);
  MarkFileLock(const MarkFileLock&) = delete;
  MarkFileLock& operator=(const MarkFileLock&) = delete;

  bool Held() const { return lock_ != nullptr; }

 private:
  std::unique_ptr<os::FileLock> lock_;
};

// A mark file loaded for one change (a missing file is created empty with
// its folders). Only `Save` writes; nothing is saved at destruction.
class MarkFileEdit {
 public:
  explicit MarkFileEdit(const std::u16string& path);
  ~MarkFileEdit();
  MarkFileEdit(const MarkFileEdit&) = delete;
  MarkFileEdit& operator=(const MarkFileEdit&) = delete;

  // False when the file exists but could not be read; Error() tells why.
  bool Loaded() const { return loaded_; }
  uint32_t Error() const { return ini_.LoadSaveFile_LastError; }
  TSafeIniFile& ini() { return ini_; }

  // Writes the document beside the file and moves it over the file. A file
  // that readers hold for a moment is tried again for a short while. 0 or
  // the system error code of the failed save.
  uint32_t Save();

 private:
  TSafeIniFile ini_;
  bool loaded_;
};

}  // namespace zvxpp
