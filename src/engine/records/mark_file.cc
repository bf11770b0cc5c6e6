/*
 * Guards each change of a mark file. MarkFileLock takes a lock between processes within a time
 * budget that a LockDeadline shares across one call. MarkFileEdit then clears what interrupted
 * saves left before loading, and its Save retries only while another process holds the file.
 */
#include "engine/records/mark_file.h"

#include <algorithm>
#include <thread>

#include "platform/path_util.h"

namespace zvxpp {
namespace {

constexpr uint32_t kErrorLockViolation = 33;
// Readers hold a mark file only while they read it whole.
constexpr int kSaveAttempts = 25;
constexpr std::chrono::milliseconds kSaveRetryDelay{10};

// Only these two errors mean another process holds the file; any other error ends Save at once.
bool HeldByOther(uint32_t error) { return error == os::kErrorSharingViolation || error == kErrorLockViolation; }

// `path`, once what interrupted saves of it left is cleared.
const std::u16string& Recovered(const std::u16string& path) {
  // Runs before the IniFile member is built, so the load sees the recovered file.
  RecoverInterruptedSaves(path);
  return path;
}

}  // namespace

MarkFileLock::MarkFileLock(const std::u16string& path, LockDeadline& deadline) {
  std::u16string dir = ExtractFileDir(path);
  if (!dir.empty() && !ForceDirectoriesSafe(dir)) return;
  auto now = std::chrono::steady_clock::now();
  // Set once per call, so all of a call's locks share 2000 ms: if the first waited 1500 ms, the
  // next gets 500.
  if (!deadline) deadline = now + kBudget;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
  // A spent budget becomes 0, a single attempt without waiting.
  lock_ = os::Files().AcquireFileLock(path, static_cast<uint32_t>(std::max<int64_t>(left, 0)));
}

MarkFileEdit::MarkFileEdit(const std::u16string& path)
    : ini_(Recovered(path)), loaded_(ini_.last_load_save_error_ == 0) {}

MarkFileEdit::~MarkFileEdit() { ini_.SetIniChanged(false); }

uint32_t MarkFileEdit::Save() {
  for (int attempt = 1;; ++attempt) {
    ini_.UpdateFile();
    uint32_t error = ini_.last_load_save_error_;
    // At most 25 writes with 24 pauses of 10 ms, about 240 ms in all; the last error is returned
    // as is.
    if (error == 0 || !HeldByOther(error) || attempt == kSaveAttempts) return error;
    std::this_thread::sleep_for(kSaveRetryDelay);
  }
}

}  // namespace zvxpp
