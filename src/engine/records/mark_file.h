// One change of a mark file, safe against other processes of this library:
// the load, the change and the save run under a lock between processes, and
// the save replaces the file in one step.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ini_file.h"
#include "platform/os/os.h"

namespace zvxpp {

// The end of the time one call may wait for mark-file locks, all its
// entries together: set when its first wait begins.
using LockDeadline = std::optional<std::chrono::steady_clock::time_point>;

// The exclusive lock of a mark file between processes (no file is made for
// it; its folder is created when missing). Waits at most until `deadline`,
// which starts kBudget from now when not yet set. A lock that cannot be had
// leaves `Held()` false: the caller must not change the file.
class MarkFileLock {
 public:
  static constexpr std::chrono::milliseconds kBudget{2000};

  MarkFileLock(const std::u16string& path, LockDeadline& deadline);
  MarkFileLock(const MarkFileLock&) = delete;
  MarkFileLock& operator=(const MarkFileLock&) = delete;

  bool Held() const { return lock_ != nullptr; }

 private:
  std::unique_ptr<os::FileLock> lock_;
};

// A mark file loaded for one change, under its lock: what saves ended
// midway left is cleared first (a missing file comes back from a whole
// copy), then a missing file is created empty with its folders. Only `Save`
// writes; nothing is saved at destruction.
class MarkFileEdit {
 public:
  explicit MarkFileEdit(const std::u16string& path);
  ~MarkFileEdit();
  MarkFileEdit(const MarkFileEdit&) = delete;
  MarkFileEdit& operator=(const MarkFileEdit&) = delete;

  // False when the file exists but could not be read; Error() tells why.
  bool Loaded() const { return loaded_; }
  uint32_t Error() const { return ini_.last_load_save_error_; }
  IniFile& ini() { return ini_; }

  // Writes the document beside the file and moves it over the file. A file
  // that readers hold for a moment is tried again for a short while. 0 or
  // the system error code of the failed save.
  uint32_t Save();

 private:
  IniFile ini_;
  bool loaded_;
};

}  // namespace zvxpp
