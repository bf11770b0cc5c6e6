// posix emulation: environment, known folders, paths and system facts.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/utf.h"
#include "platform/os/env_expand.h"
#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

extern char** environ;

namespace zvxpp::os {
namespace {

constexpr size_t kMaxPath = 260;

// The variable of exactly that name, else the first of that name in any case
// (names are case-insensitive on the system emulated).
std::optional<std::u16string> LookupEnvironment(std::u16string_view name) {
  std::string native = Utf16ToUtf8(name);
  if (native.empty() || native.find('=') != std::string::npos) return std::nullopt;
  if (const char* value = std::getenv(native.c_str())) return Utf8ToUtf16(std::string_view(value));
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    std::u16string entry_name = Utf8ToUtf16(std::string_view(*entry, static_cast<size_t>(equals - *entry)));
    if (EqualsIgnoreCase(entry_name, name)) return Utf8ToUtf16(std::string_view(equals + 1));
  }
  return std::nullopt;
}

std::u16string NonEmptyVariable(std::u16string_view name) {
  auto value = LookupEnvironment(name);
  return value ? *value : std::u16string();
}

std::u16string HomeFolder() {
  std::u16string home = NonEmptyVariable(u"HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return Utf8ToUtf16(std::string_view(found->pw_dir));
  }
  return {};
}

// The first non-empty variable of `names`, else `fallback` below $HOME
// (empty when there is no home either).
std::u16string FolderFrom(std::initializer_list<std::u16string_view> names, std::u16string_view fallback) {
  for (auto name : names) {
    std::u16string value = NonEmptyVariable(name);
    if (!value.empty()) return value;
  }
  std::u16string home = HomeFolder();
  if (home.empty()) return {};
  return fallback.empty() ? home : home + u"/" + std::u16string(fallback);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::u16string SystemServices::ExpandEnvironment(const std::u16string& text) {
  return ExpandEnvironmentText(text, LookupEnvironment);
}

std::optional<std::u16string> SystemServices::EnvironmentVariable(const std::u16string& name) {
  return LookupEnvironment(name);
}

std::u16string SystemServices::ShellFolderPath(uintptr_t /*owner_window*/, int32_t csidl) {
  switch (csidl & 0xFF) {
    case 5: return FolderFrom({u"XDG_DOCUMENTS_DIR"}, u"Documents");                // personal
    case 13: return FolderFrom({u"XDG_MUSIC_DIR"}, u"Music");                       // my music
    case 26: return FolderFrom({u"APPDATA", u"XDG_CONFIG_HOME"}, u".config");       // application data
    case 28: return FolderFrom({u"LOCALAPPDATA", u"XDG_DATA_HOME"}, u".local/share");  // local app data
    case 35: return FolderFrom({u"ProgramData"}, u".local/share/ProgramData");    // common app data
    case 38: return FolderFrom({u"ProgramFiles"}, u".local/lib");                  // program files
    case 40: return FolderFrom({u"USERPROFILE"}, u"");                             // user profile
    case 43: return FolderFrom({u"CommonProgramFiles"}, u".local/lib/Common Files");  // common files
    default: return {};
  }
}

std::u16string SystemServices::LongPathName(const std::u16string& path) {
  // There are no short names: an existing path is its own long form.
  struct stat st {};
  if (path.empty() || ::lstat(NativePath(path).c_str(), &st) != 0) return {};
  return path;
}

std::u16string SystemServices::CombinePath(const std::u16string& dir, const std::u16string& file) {
  // As the system's buffer of MAX_PATH characters: what might not fit is refused.
  if (dir.size() + file.size() + 2 >= kMaxPath) return {};
  std::u16string joined;
  bool file_is_absolute = !file.empty() && (IsSeparator(file[0]) || (file.size() > 1 && file[1] == u':'));
  if (file.empty() || dir.empty() || file_is_absolute) {
    joined = file.empty() ? dir : file;
  } else {
    joined = dir;
    if (!IsSeparator(joined.back())) joined += u'\\';
    joined += file;
  }
  std::u16string canonical = CanonicalizeWindowsPath(joined);
  return canonical.size() < kMaxPath ? canonical : std::u16string();
}

std::u16string CanonicalizeWindowsPath(std::u16string_view path) {
  // The root that ".." never climbs over: "\\", "\" or "/", "X:\", "X:".
  size_t root_length = 0;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    root_length = 2;
  } else if (!path.empty() && IsSeparator(path[0])) {
    root_length = 1;
  } else if (path.size() >= 2 && path[1] == u':') {
    root_length = path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  std::u16string root(path.substr(0, root_length));
  std::vector<std::u16string_view> segments;
  size_t start = root_length;
  bool trailing_separator = false;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::u16string_view segment = path.substr(start, end - start);
    trailing_separator = end < path.size();
    if (segment == u"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != u"." && !segment.empty()) {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::u16string out = root;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += u'\\';
    out += segments[i];
  }
  if (trailing_separator && !segments.empty()) out += u'\\';
  if (out.empty()) out = u"\\";
  return out;
}

std::optional<OsVersion> SystemServices::GetVersion() {
  // A current Windows 10 workstation, so configurations take their modern
  // folder choices.
  return OsVersion{10, 0, 19045, kPlatformWin32Nt, kProductWorkstation};
}

uint16_t SystemServices::NativeProcessorArchitecture() { return kProcessorArchitectureAmd64; }

std::optional<bool> SystemServices::IsWow64Process() { return false; }

std::optional<std::u16string> SystemServices::UserName() {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return Utf8ToUtf16(std::string_view(found->pw_name));
  }
  std::u16string user = NonEmptyVariable(u"USER");
  if (!user.empty()) return user;
  return std::nullopt;
}

std::u16string SystemServices::SystemModulePath() { return {}; }

std::u16string SystemServices::DecimalSeparator() { return u"."; }

bool SystemServices::FarEastLocale() { return false; }

}  // namespace zvxpp::os
