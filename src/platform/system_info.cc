/*
 * Answers questions about the running Windows system through the os::System() facade. It names the
 * Windows version from the reported major, minor and build numbers, and caches the WOW64 flag in
 * an atomic that IsWow64 fills and ResetWow64Cache clears. It also gives the user name and known
 * folder paths. GetSpecialFolder asks the shell first; for folders in the fallback table it then
 * tries an environment variable, and then DefaultFolder, which builds a path on the drive of the
 * system module path.
 */
#include "platform/system_info.h"

#include <atomic>

#include "platform/path_util.h"

namespace zvxpp {
namespace {

// Shell paths longer than this are cut to this length before the length check below.
constexpr size_t kMaxPath = 260;

// -1 unknown, else 0 or 1.
std::atomic<int> g_wow64{-1};

// Every code unit up to and including space counts as a blank at either end, so control characters
// are trimmed too; an all-blank string gives an empty result.
std::u16string TrimBlanks(const std::u16string& text) {
  size_t start = 0;
  while (start < text.size() && text[start] <= u' ') ++start;
  size_t end = text.size();
  while (end > start && text[end - 1] <= u' ') --end;
  return text.substr(start, end - start);
}

// "C:" of "C:\Windows\system32\kernel32.dll", "\\server\share" of a UNC path.
std::u16string DriveOf(const std::u16string& path) {
  if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2);
  if (path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1])) {
    size_t server_end = path.find_first_of(u"\\/", 2);
    // A UNC path with no delimiter after the server, such as "\\srv", is returned whole.
    if (server_end == std::u16string::npos) return path;
    size_t share_end = path.find_first_of(u"\\/", server_end + 1);
    // For "\\srv\share\dir" this gives "\\srv\share"; with no delimiter after the share, share_end
    // is npos and the rest of the path is kept.
    return path.substr(0, share_end);
  }
  return {};
}

// wow64_variable is read instead of variable only when it is non-empty and the process runs under
// WOW64.
struct FolderFallback {
  int32_t csidl;
  std::u16string_view variable;
  std::u16string_view wow64_variable;  // empty: the same as `variable`
};
constexpr FolderFallback kFallbacks[] = {
    {kCsidlAppData, u"APPDATA", u""},
    {kCsidlLocalAppData, u"LOCALAPPDATA", u""},
    {kCsidlCommonAppData, u"ProgramData", u""},
    {kCsidlProgramFiles, u"ProgramFiles", u"ProgramFiles(x86)"},
    {kCsidlProfile, u"USERPROFILE", u""},
    {kCsidlProgramFilesCommon, u"CommonProgramFiles", u"CommonProgramFiles(x86)"},
};

// The path a folder of the table has by default, built on the system drive.
std::u16string DefaultFolder(int32_t csidl, bool before_vista) {
  // When the module path has neither a drive letter nor a UNC prefix, drive is empty and the built
  // paths start with "\".
  std::u16string drive = DriveOf(os::System().SystemModulePath());
  auto user = [] { return GetWinUserName(); };
  switch (csidl) {
    case kCsidlAppData:
      return before_vista ? drive + u"\\Documents and Settings\\" + user() + u"\\Application Data"
                          : drive + u"\\Users\\" + user() + u"\\AppData\\Roaming";
    case kCsidlLocalAppData:
      return before_vista ? drive + u"\\Documents and Settings\\" + user() + u"\\Local Settings\\Application Data"
                          : drive + u"\\Users\\" + user() + u"\\AppData\\Local";
    case kCsidlCommonAppData:
      return before_vista ? drive + u"\\Documents and Settings\\All Users\\Application Data"
                          : drive + u"\\ProgramData";
    // The Program Files choices depend on WOW64 only, not on before_vista.
    case kCsidlProgramFiles:
      return IsWow64() ? drive + u"\\Program Files (x86)" : drive + u"\\Program Files";
    case kCsidlProfile:
      return before_vista ? drive + u"\\Documents and Settings\\" + user() : drive + u"\\Users\\" + user();
    case kCsidlProgramFilesCommon:
      return IsWow64() ? drive + u"\\Program Files (x86)\\Common Files" : drive + u"\\Program Files\\Common Files";
    default:
      return {};
  }
}

}  // namespace

bool IsXpProfessionalX64(const os::OsVersion& version, uint16_t architecture) {
  return version.major == 5 && version.minor == 2 && version.product_type == os::kProductWorkstation &&
         architecture == os::kProcessorArchitectureAmd64;
}

std::u16string GetOSName() {
  auto& os = os::System();
  auto version = os.GetVersion();
  // A missing version counts like a non-NT platform and gives an empty name.
  if (!version || version->platform_id != os::kPlatformWin32Nt) return {};
  uint32_t major = version->major;
  uint32_t minor = version->minor;
  if (major == 3 || major == 4) return u"Windows NT";
  if (major == 5) {
    if (minor == 0) return u"Windows 2000";
    if (minor == 1) return u"Windows XP";
    if (minor == 2) {
      return IsXpProfessionalX64(*version, os.NativeProcessorArchitecture()) ? u"Windows XP" : u"Windows 2003 Server";
    }
    return {};
  }
  if (major == 6) {
    switch (minor) {
      case 0: return u"Windows Vista";
      case 1: return u"Windows 7";
      // Versions 6.2 and 6.3 both answer "Windows 8".
      case 2:
      case 3: return u"Windows 8";
      case 4: return u"Windows 10";
      default: return {};
    }
  }
  // Both releases report major 10, so the build decides: build 22000 gives "Windows 11", build
  // 19045 gives "Windows 10".
  if (major == 10) return version->build > 21999 ? u"Windows 11" : u"Windows 10";
  if (major > 10) return u"Windows 11";
  return {};
}

bool IsWow64() {
  // Two threads calling first may both query the system; each stores its own answer.
  int known = g_wow64.load(std::memory_order_acquire);
  if (known >= 0) return known == 1;
  // A failed query counts as not running under WOW64.
  bool answer = os::System().IsWow64Process().value_or(false);
  g_wow64.store(answer ? 1 : 0, std::memory_order_release);
  return answer;
}

std::u16string GetWinUserName() { return os::System().UserName().value_or(std::u16string()); }

std::u16string GetSpecialFolder(uintptr_t hwnd, int32_t folder) {
  auto& os = os::System();
  std::u16string path = os.ShellFolderPath(hwnd, folder);
  if (path.size() > kMaxPath) path.resize(kMaxPath);
  // A result of two characters or fewer is treated as the shell giving no usable path.
  if (path.size() > 2) return path;
  for (const auto& fallback : kFallbacks) {
    if (fallback.csidl != folder) continue;
    std::u16string_view name =
        !fallback.wow64_variable.empty() && IsWow64() ? fallback.wow64_variable : fallback.variable;
    std::u16string value = TrimBlanks(os.EnvironmentVariable(std::u16string(name)).value_or(u""));
    if (!value.empty()) return value;
    auto version = os.GetVersion();
    // A missing version is treated as pre-Vista, so the older profile layout is built.
    return DefaultFolder(folder, !version || version->major < 6);
  }
  return path;
}

namespace internal {
// After a reset, the next IsWow64 call queries the system again.
void ResetWow64Cache() { g_wow64.store(-1, std::memory_order_release); }
}  // namespace internal

}  // namespace zvxpp
