// Helpers for host-level tests, which see the library only through its ABI.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zvxpp_host_test {

bool DebugSwitchGiven();
void SetDebugSwitchGiven();

// A configuration with a valid frame and empty sections.
void WriteMinimalConfig(const std::filesystem::path& path);

// The text of a UTF-16LE file after its byte order mark; "" without one.
std::u16string ReadUtf16File(const std::filesystem::path& path);

// The messages of a UTF-16LE log file, timestamps removed.
std::vector<std::u16string> ReadLogMessages(const std::filesystem::path& path);

}  // namespace zvxpp_host_test
