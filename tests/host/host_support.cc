/*
 * Provides the helpers shared by the host tests: a process-wide flag for the debug switch, a
 * writer of the smallest configuration file, and readers that turn a UTF-16 log file into its
 * message lines.
 */
#include "support/host_support.h"

#include <fstream>
#include <iterator>

namespace zvxpp_host_test {
namespace {
bool g_debug_switch = false;
}  // namespace

bool DebugSwitchGiven() { return g_debug_switch; }
void SetDebugSwitchGiven() { g_debug_switch = true; }

void WriteMinimalConfig(const std::filesystem::path& path) {
  const std::string marker = "9c02ec63-6bed-40a8-b782-603d46484666";
  std::vector<uint8_t> bytes(20, 0);
  bytes.insert(bytes.end(), marker.begin(), marker.end());
  bytes.insert(bytes.end(), {0, 0, 0, 0});  // empty sections
  uint32_t size = static_cast<uint32_t>(bytes.size());
  // Stores the total length low byte first in bytes 0 to 3: 20 + 36 marker bytes + 4 = 60, giving
  // 60, 0, 0, 0.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(size >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string ReadUtf16File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  // Only a file that starts with FF FE is read, as little-endian units; anything else gives an
  // empty text, and a trailing odd byte is dropped.
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

std::vector<std::u16string> ReadLogMessages(const std::filesystem::path& path) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (char16_t c : ReadUtf16File(path)) {
    if (c == u'\n') {
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      // The first 25 characters of each line are cut off as its prefix; a last line with no
      // newline after it is not returned.
      lines.push_back(line.size() >= 25 ? line.substr(25) : line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return lines;
}

}  // namespace zvxpp_host_test
