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
class TLogObj {
 public:
  // Most numbered alternatives ("name_N.log") tried before giving up.
  static constexpr int kMaxAlternatives = 100;

  // Opens (creating when needed) `ALogFile`, or the library's own path with
  // ".log" when it is empty. `IsOpen()` tells whether some candidate opened.
  explicit TLogObj(std::u16string_view ALogFile);
  ~TLogObj();
  TLogObj(const TLogObj&) = delete;
  TLogObj& operator=(const TLogObj&) = delete;

  bool IsOpen() const { return FS != nullptr; }
  // Writes one line; false when the file could not be written. Line breaks
  // inside `LogContent` are written as "<CR>", "<LF>" (and "<U+XXXX>" for
  // the other line-ending characters), so a logged text never starts a line.
  // The log file is never opened through a link planted at its name.
  bool WriteLog(std::u16string_view LogContent);

  const std::u16string& LogFileName() const { return FLogFileName; }
  int32_t FileSizeMax() const { return FFileSizeMax; }
  void SetFileSizeMax(int32_t value);
  uint8_t BakLogCount() const { return FBakLogCount; }
  void SetBakLogCount(uint8_t value);
  bool WriteDT() const { return FWriteDT; }
  void SetWriteDT(bool value);

 private:
  void Rotate();
  std::u16string BackupName(int n) const;

  std::mutex CS;
  std::u16string MoudleFileName;
  std::u16string FLogFileName;
  std::unique_ptr<os::WritableFile> FS;
  int64_t FFileSize = 0;
  int32_t FFileSizeMax = 5242880;
  uint8_t FBakLogCount = 1;
  bool FWriteDT = true;
};

// The log manager: creates a writer for a line and (with `ShareWrite`)
// frees it afterwards so several processes can share one file.
class TLogManage {
 public:
  TLogManage() = default;
  ~TLogManage();
  TLogManage(const TLogManage&) = delete;
  TLogManage& operator=(const TLogManage&) = delete;

  void WriteToLog(std::u16string_view LogContent, bool IsDetail);

  void SetBakLogCount(uint8_t value);
  void SetLogFile(std::u16string_view value);
  void SetWriteDT(bool value);
  void SetFileSizeMax(int32_t value);
  bool ShareWrite() const { return FShareWrite; }
  void SetShareWrite(bool value) { FShareWrite = value; }

 private:
  std::unique_ptr<TLogObj> FLogObj;
  uint8_t FBakLogCount = 1;
  std::mutex FCS;
  bool FShareWrite = true;
  std::u16string FLogFile;
  bool FWriteDT = true;
  int32_t FFileSizeMax = 5242880;
};

// "yyyy-mm-dd hh:nn:ss.zzz  " with the given time separator.
std::u16string FormatLogTimestamp(const os::LocalDateTime& t, std::u16string_view time_separator);

}  // namespace zvxpp
