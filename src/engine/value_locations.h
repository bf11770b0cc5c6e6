// Where marks, counters and installation dates live: location strings from
// the configuration turned into INI file paths or registry places, and the
// reads from them. Nothing here fails outward: failures are empty texts or 0
// (explained in the plain log where the date lookups say so).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/os.h"

namespace zvxpp {

// A location string as an INI file path: environment variables, the folder
// macros (%localappdata%, %commonappdata%, %LocalLowAppData%, %ProgramData%,
// %Documents%, %Music%), short names and "." segments resolved. Empty when
// the text is empty, when a step yields nothing usable (a "~" path that does
// not exist, a folder that cannot be found) or when the path would not fit
// 259 characters.
std::u16string ExpandPathMacros(std::u16string_view path);

// The predefined root named by the whole text (HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG in
// any case), or 0.
os::RegKey RegRootFromName(std::u16string_view name);

// 1 (unknown or not NT), 2 (NT 3/4), 3 (2000), 4 (XP), 5 (2003), 6 (Vista),
// 7 (7), 8 (8, 8.1), 10 (10 and later 10.x).
int32_t GetOSVersionClass();

// The shell's folder `csidl` without fallbacks, at most 260 characters.
std::u16string GetShellFolder(int32_t csidl);
// The user's low-integrity application data folder as the registry lists
// it, or empty.
std::u16string GetLocalLowFolder();
// The long form of an existing path, or empty.
std::u16string GetLongPath(std::u16string_view path);
// The path without "." and ".." segments, or empty.
std::u16string CanonicalizePath(std::u16string_view path);

// The value of `key` in `section` of the INI file (names in any case),
// empty when absent. Reading creates and changes nothing.
std::u16string ReadIniString(std::u16string_view file_path, std::u16string_view section, std::u16string_view key);

// `text` with every `pattern` (in any case) replaced by `word`; unchanged
// when the word or the pattern is empty.
std::u16string ReplaceWildcard(std::u16string_view text, std::u16string_view pattern, std::u16string_view word);

// An installation date stored in an INI file (location = file path, then
// section and key) or a registry value (location = root name, then key path
// and value name), as a day number; 0 when unknown.
int32_t GetInstallDays(std::u16string_view location, std::u16string_view second, std::u16string_view third);
// The same as a date-time with its time of day; 0 when unknown.
double GetInstallDateTime(std::u16string_view location, std::u16string_view second,
                              std::u16string_view third);

}  // namespace zvxpp
