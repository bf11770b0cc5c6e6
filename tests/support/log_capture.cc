/*
 * Points the fake OS at a fresh temporary folder with the debug switch set, so the library writes
 * its log there, then decodes that UTF-16LE log into lines. Both construction and destruction free
 * the log manager, so each capture starts and ends without a log left open.
 */
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "platform/log.h"

namespace zvxpp::testing {

LogCapture::LogCapture() {
  FreeLogManager();
  os_.arguments = std::vector<std::u16string>{u"/formdebuglog"};
  os_.module_path = dir_.File("ZVXPP.dll");
  os_.host_executable_path = dir_.File("host.exe");
}

LogCapture::~LogCapture() { FreeLogManager(); }

std::vector<std::u16string> LogCapture::Lines() const { return ReadUtf16Lines(log_path(), true); }

std::vector<std::u16string> ReadUtf16Lines(const std::filesystem::path& path, bool strip_timestamp) {
  auto bytes = ReadFileBytes(path);
  std::vector<std::u16string> lines;
  if (bytes.empty()) return lines;
  // A missing mark fails the test, but decoding still skips the first two bytes.
  EXPECT_TRUE(bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) << "missing byte-order mark";
  std::u16string text = Utf16LeToString(std::span<const uint8_t>(bytes).subspan(2));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    // "yyyy-mm-dd hh:nn:ss.zzz  " is 25 units.
    if (strip_timestamp && line.size() >= 25 && line.substr(23, 2) == u"  ") line = line.substr(25);
    lines.push_back(line);
    // A last line without CR LF ends the loop, because `end` equals the size; a trailing CR LF
    // yields no empty final line.
    start = end + 2;
  }
  return lines;
}

}  // namespace zvxpp::testing
