// Small queries about the running Windows system: its version name, WOW64,
// the user's account name and known folders with fallbacks for a shell that
// cannot name them. None of them fails: answers are false or empty instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/os.h"

namespace zvxpp {

// Known-folder numbers (CSIDL) the library uses.
inline constexpr int32_t kCsidlPersonal = 5;
inline constexpr int32_t kCsidlMyMusic = 13;
inline constexpr int32_t kCsidlAppData = 26;
inline constexpr int32_t kCsidlLocalAppData = 28;
inline constexpr int32_t kCsidlCommonAppData = 35;
inline constexpr int32_t kCsidlProgramFiles = 38;
inline constexpr int32_t kCsidlProfile = 40;
inline constexpr int32_t kCsidlProgramFilesCommon = 43;

// "Windows XP" ... "Windows 11", or empty for a system off the NT platform or
// a version the table does not know.
std::u16string GetOSName();

// True when the process runs under WOW64. Determined once per process.
bool IsWow64();

// The current user's account name, or empty.
std::u16string GetWinUserName();

// The path of known folder `nFolder`. When the shell gives two characters
// or fewer, the folders of the fallback table come from their environment
// variable or else from a path built on the system drive; other folders
// answer the shell's (short or empty) result.
std::u16string GetSpecialFolder(uintptr_t hwnd, int32_t folder);

// Version 5.2 on a workstation with an x64 processor (the 64-bit edition of
// XP, which shares its version number with the 2003 server).
bool IsXpProfessionalX64(const os::OsVersion& version, uint16_t architecture);

namespace internal {
// Forgets the process's WOW64 answer (tests that fake the system).
void ResetWow64Cache();
}  // namespace internal

}  // namespace zvxpp
