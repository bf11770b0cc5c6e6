// The library's log: one front (`WriteDebugLog`), one manager, one writer per
// log file. Logging never fails its caller.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/os/os.h"

namespace zvxpp {

// The debug switch: some command-line parameter, without its first
// character, equals "formdebuglog" in any case.
bool HasDebugSwitch();

// Writes `msg` through the process-wide log manager when the debug switch is
// present; returns at once otherwise.
void WriteDebugLog(std::u16string_view msg);
void WriteDebugLog(std::string_view ascii_msg);

// Frees the process-wide log manager (library unload).
void FreeLogManager();

// Writer of one log file: UTF-16LE with a byte-order mark, one line per
// call, rotated into numbered backups at `FileSizeMax`.
class LogWriter {
 public:
  // Most numbered alternatives ("name_N.log") tried before giving up.
  static constexpr int kMaxAlternatives = 100;

  // Opens (creating when needed) `ALogFile`, or the library's own path with
  // ".log" when it is empty. `IsOpen()` tells whether some candidate opened.
  explicit LogWriter(std::u16string_view log_file);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // Writes one line; false when the file could not be written. Line breaks
  // inside `LogContent` are written as "<CR>", "<LF>" (and "<U+XXXX>" for
  // the other line-ending characters), so a logged text never starts a line.
  // The log file is never opened through a link planted at its name.
  bool WriteLog(std::u16string_view log_content);

  const std::u16string& LogFileName() const { return log_file_; }
  int32_t FileSizeMax() const { return max_file_size_; }
  void SetFileSizeMax(int32_t value);
  uint8_t BakLogCount() const { return backup_count_; }
  void SetBakLogCount(uint8_t value);
  bool WriteDT() const { return write_date_time_; }
  void SetWriteDT(bool value);

 private:
  void Rotate();
  std::u16string BackupName(int n) const;

  std::mutex mutex_;
  std::u16string module_file_name_;
  std::u16string log_file_;
  std::unique_ptr<os::WritableFile> file_;
  int64_t file_size_ = 0;
  int32_t max_file_size_ = 5242880;
  uint8_t backup_count_ = 1;
  bool write_date_time_ = true;
};

// The log manager: creates a writer for a line and (with `ShareWrite`)
// frees it afterwards so several processes can share one file.
class LogManager {
 public:
  LogManager() = default;
  ~LogManager();
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

  void WriteToLog(std::u16string_view log_content, bool is_detail);

  void SetBakLogCount(uint8_t value);
  void SetLogFile(std::u16string_view value);
  void SetWriteDT(bool value);
  void SetFileSizeMax(int32_t value);
  bool ShareWrite() const { return share_write_; }
  void SetShareWrite(bool value) { share_write_ = value; }

 private:
  std::unique_ptr<LogWriter> writer_;
  uint8_t backup_count_ = 1;
  std::mutex mutex_;
  bool share_write_ = true;
  std::u16string log_file_;
  bool write_date_time_ = true;
  int32_t max_file_size_ = 5242880;
};

// "yyyy-mm-dd hh:nn:ss.zzz  " with the given time separator.
std::u16string FormatLogTimestamp(const os::LocalDateTime& t, std::u16string_view time_separator);

}  // namespace zvxpp
