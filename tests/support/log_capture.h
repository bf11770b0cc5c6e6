// Turns the log on for a test and reads back what it wrote.
#pragma once

#include <string>
#include <vector>

#include "support/fake_os.h"
#include "support/temp_dir.h"

namespace zvxpp::testing {

// The debug switch on the command line and the library module in a fresh
// folder, so the log lands in `log_path()`.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();

  std::filesystem::path log_path() const { return dir_.path() / "ZVXPP.log"; }
  const TempDir& dir() const { return dir_; }
  ScopedFakeOs& os() { return os_; }
  // The messages of the log file, timestamps removed, BOM checked.
  std::vector<std::u16string> Lines() const;

 private:
  TempDir dir_;
  ScopedFakeOs os_;
};

// Decodes a UTF-16LE file that starts with FF FE into CR LF separated lines.
std::vector<std::u16string> ReadUtf16Lines(const std::filesystem::path& path, bool strip_timestamp);

}  // namespace zvxpp::testing
