/*
 * Writes the library's debug log. WriteDebugLog checks the command-line switch, then passes the
 * line to the process-wide LogManager, which is made on first use. The manager opens a LogWriter
 * with its stored settings, writes through it and, when sharing or after a failure, drops the
 * writer again. The writer opens the first usable name among the base name and its numbered
 * alternatives, puts a timestamp before each line, escapes line breaks and rotates the file into
 * ".bakN" copies once it reaches its size limit. The manager's mutex is held across the writer's
 * calls, and each of those calls takes the writer's own mutex in turn.
 */
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "platform/path_util.h"

namespace zvxpp {
namespace {

constexpr std::u16string_view kDebugSwitch = u"formdebuglog";
constexpr std::u16string_view kDetailFlagFile = u"detaillog.ldt";
constexpr uint8_t kByteOrderMark[] = {0xFF, 0xFE};

// The process-wide manager. Plain pointers so that nothing depends on the
// order of static destruction at unload.
std::atomic<LogManager*> g_manager{nullptr};

// Never destroyed, so Manager() can still lock it while static destructors run at unload.
std::mutex& ManagerCreationLock() {
  static NoDestructor<std::mutex> lock;
  return *lock;
}

// Double-checked creation: the unlocked load serves every call after the first, and the second
// load under the lock keeps two racing first calls from each creating a manager. After
// FreeLogManager the next call creates a new one.
LogManager& Manager() {
  LogManager* manager = g_manager.load(std::memory_order_acquire);
  if (manager != nullptr) return *manager;
  std::lock_guard<std::mutex> guard(ManagerCreationLock());
  manager = g_manager.load(std::memory_order_acquire);
  if (manager == nullptr) {
    manager = new LogManager();
    g_manager.store(manager, std::memory_order_release);
  }
  return *manager;
}

// Zero-pads `value` to `width` digits, whatever the name says: TwoDigits(7, 3) gives "007" and
// TwoDigits(7, 2) gives "07".
std::u16string TwoDigits(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return AsciiToUtf16(buffer);
}

// Line breaks as visible marks: "<CR>", "<LF>", and "<U+XXXX>" for the
// other characters that end a line.
std::u16string EscapeLineBreaks(std::u16string_view text) {
  auto is_break = [](char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
  };
  // When there is nothing to escape, this returns a plain copy and skips the character loop.
  if (std::none_of(text.begin(), text.end(), is_break)) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size() + 8);
  for (char16_t c : text) {
    if (!is_break(c)) {
      out += c;
    } else if (c == u'\r') {
      out += u"<CR>";
    } else if (c == u'\n') {
      out += u"<LF>";
    } else {
      // Used for the other break characters, so U+2028 becomes "<U+2028>" and "a\r\nb" as a whole
      // becomes "a<CR><LF>b".
      char mark[16];
      std::snprintf(mark, sizeof mark, "<U+%04X>", static_cast<unsigned>(c));
      out += AsciiToUtf16(mark);
    }
  }
  return out;
}

std::span<const uint8_t> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

bool HasDebugSwitch() {
  for (const auto& parameter : os::System().CommandLineArguments()) {
    // The first character of each parameter is skipped, so "/formdebuglog" and "-FormDebugLog"
    // both match. The emptiness check comes first because substr(1) on an empty view would throw.
    if (!parameter.empty() && EqualsIgnoreCase(std::u16string_view(parameter).substr(1), kDebugSwitch)) {
      return true;
    }
  }
  return false;
}

void WriteDebugLog(std::u16string_view msg) {
  try {
    if (!HasDebugSwitch()) return;
    Manager().WriteToLog(msg, /*IsDetail=*/false);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void WriteDebugLog(std::string_view ascii_msg) {
  try {
    // The switch is checked before conversion, so a run without the switch never pays for decoding
    // the text.
    if (!HasDebugSwitch()) return;  // converted only for the log
    Manager().WriteToLog(Utf8ToUtf16(ascii_msg), /*IsDetail=*/false);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void FreeLogManager() {
  // Swapping in null before the delete means a later Manager() call builds a fresh manager instead
  // of using the freed one.
  delete g_manager.exchange(nullptr, std::memory_order_acq_rel);
}

std::u16string FormatLogTimestamp(const os::LocalDateTime& t, std::u16string_view time_separator) {
  std::u16string text;
  text += TwoDigits(t.year, 4) + u"-" + TwoDigits(t.month, 2) + u"-" + TwoDigits(t.day, 2) + u" ";
  text += TwoDigits(t.hour, 2);
  text += time_separator;
  text += TwoDigits(t.minute, 2);
  text += time_separator;
  // The two trailing spaces separate the stamp from the logged text.
  text += TwoDigits(t.second, 2) + u"." + TwoDigits(t.millisecond, 3) + u"  ";
  return text;
}

// ---- LogWriter ---------------------------------------------------------------

LogWriter::LogWriter(std::u16string_view log_file) {
  os::FileService& sys = os::Files();
  module_file_name_ = os::Process().ModulePath();
  std::u16string base = log_file.empty() ? ChangeFileExt(module_file_name_, u".log") : std::u16string(log_file);
  // Candidate 0 is the base name itself; candidates 1 to kMaxAlternatives replace its extension,
  // so "app.log" is followed by "app_1.log" up to "app_100.log".
  for (int i = 0; i <= kMaxAlternatives; ++i) {
    std::u16string extension = u"_";
    extension += AsciiToUtf16(std::to_string(i));
    extension += u".log";
    std::u16string candidate = i == 0 ? base : ChangeFileExt(base, extension);
    const bool existed = sys.FileExists(candidate);
    if (!existed) {
      std::u16string dir = ExtractFileDir(candidate);
      if (!dir.empty() && !sys.DirectoryExists(dir)) {
        // Create the missing folders from the outermost one inwards.
        std::vector<std::u16string> missing;
        // Walks outward to the nearest existing folder, collecting every missing level, and stops
        // at a root, where ExtractFileDir returns its input unchanged.
        for (std::u16string d = dir; !d.empty() && !sys.DirectoryExists(d); d = ExtractFileDir(d)) {
          missing.push_back(d);
          if (ExtractFileDir(d) == d) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) sys.MakeDirectory(*it);
      }
    }
    // Creates a missing file; never appends through a link planted there.
    file_ = sys.OpenForAppend(candidate);
    if (file_) {
      log_file_ = candidate;
      break;
    }
    // A file that exists but will not open, for example one held by another process, moves the
    // search on to the next alternative.
    if (!existed) break;  // a file that cannot be created ends the search
  }
  if (file_) {
    int64_t size = file_->Size();
    // A negative size, which stands for an unknown one, counts as empty, so the next write puts a
    // byte-order mark first.
    file_size_ = size < 0 ? 0 : size;
  }
}

LogWriter::~LogWriter() {
  if (!file_) return;
  file_.reset();
  // A size of 0 means not even the byte-order mark was written, so the empty file this object
  // created or found is removed.
  if (file_size_ == 0) os::Files().RemoveFile(log_file_);
}

void LogWriter::SetFileSizeMax(int32_t value) {
  std::lock_guard<std::mutex> guard(mutex_);
  max_file_size_ = value;
}
void LogWriter::SetBakLogCount(uint8_t value) {
  std::lock_guard<std::mutex> guard(mutex_);
  backup_count_ = value;
}
void LogWriter::SetWriteDT(bool value) {
  std::lock_guard<std::mutex> guard(mutex_);
  write_date_time_ = value;
}

std::u16string LogWriter::BackupName(int n) const {
  return log_file_ + u".bak" + AsciiToUtf16(std::to_string(n));
}

// With backup_count_ = 3: ".bak3" is deleted, ".bak2" is renamed to ".bak3" and ".bak1" to
// ".bak2", then the log is copied to ".bak1". The count stays only in memory, so a failed truncate
// leaves file_size_ over the limit and the rotation is tried again on the next line.
void LogWriter::Rotate() {
  os::FileService& sys = os::Files();
  if (backup_count_ > 0) {
    std::u16string oldest = BackupName(backup_count_);
    if (sys.FileExists(oldest)) sys.RemoveFile(oldest);
    for (int n = backup_count_ - 1; n >= 1; --n) {
      std::u16string from = BackupName(n);
      if (sys.FileExists(from)) sys.RenameFile(from, BackupName(n + 1));
    }
    sys.CopyWholeFile(log_file_, BackupName(1));
  }
  if (file_->Truncate()) file_size_ = 0;
}

bool LogWriter::WriteLog(std::u16string_view log_content) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!file_) return false;
  // The limit is checked before writing, so a file can pass max_file_size_ by one line.
  if (file_size_ >= max_file_size_) Rotate();
  // Zero means either a new file or one just truncated by Rotate; both need the byte-order mark
  // before any text.
  if (file_size_ == 0) {
    if (!file_->Append(kByteOrderMark)) return false;
    file_size_ = 2;
  }
  std::u16string line;
  if (write_date_time_) {
    line = FormatLogTimestamp(os::Process().LocalNow(), os::System().TimeSeparator());
  }
  line += EscapeLineBreaks(log_content);
  line += u"\r\n";
  std::string bytes = StringToUtf16Le(line);
  if (!file_->Append(AsBytes(bytes))) return false;
  file_size_ += static_cast<int64_t>(bytes.size());
  return true;
}

// ---- LogManager ------------------------------------------------------------

LogManager::~LogManager() = default;

void LogManager::WriteToLog(std::u16string_view log_content, bool is_detail) {
  if (is_detail) {
    // Detail lines are written only while the flag file sits beside the host executable. The check
    // runs before the lock, so a suppressed line never waits on other writers.
    const std::u16string flag_file = JoinPath(ExtractFileDir(os::Process().HostExecutablePath()), kDetailFlagFile);
    if (!os::Files().FileExists(flag_file)) return;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  try {
    if (!writer_) {
      writer_ = std::make_unique<LogWriter>(log_file_);
      writer_->SetBakLogCount(backup_count_);
      writer_->SetWriteDT(write_date_time_);
      writer_->SetFileSizeMax(max_file_size_);
    }
    bool written = writer_->IsOpen() && writer_->WriteLog(log_content);
    // Dropping the writer after each line while sharing releases the file between lines. After a
    // failed write it makes the next line open the file again and reread its size.
    if (!written || share_write_) writer_.reset();
  } catch (...) {
    writer_.reset();  // the line is lost; the caller never notices
  }
}

void LogManager::SetBakLogCount(uint8_t value) {
  std::lock_guard<std::mutex> guard(mutex_);
  backup_count_ = value;
  if (writer_) writer_->SetBakLogCount(value);
}

void LogManager::SetLogFile(std::u16string_view value) {
  std::lock_guard<std::mutex> guard(mutex_);
  log_file_ = value;
  // Comparing the names without regard to case keeps the open writer when only the case of the
  // name changes. With any other name the next line opens the new file.
  if (writer_ && !EqualsIgnoreCase(writer_->LogFileName(), value)) writer_.reset();
}

void LogManager::SetWriteDT(bool value) {
  std::lock_guard<std::mutex> guard(mutex_);
  write_date_time_ = value;
  if (writer_) writer_->SetWriteDT(value);
}

void LogManager::SetFileSizeMax(int32_t value) {
  std::lock_guard<std::mutex> guard(mutex_);
  max_file_size_ = value;
  if (writer_) writer_->SetFileSizeMax(value);
}

}  // namespace zvxpp
