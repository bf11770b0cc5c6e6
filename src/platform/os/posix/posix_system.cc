// posix emulation of the system: command line, environment, known folders,
// paths, locale and text, and system facts.
#include <locale.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "platform/os/env_expand.h"
#include "platform/os/posix/posix_path.h"
#include "platform/os/posix/posix_services.h"

// The process's environment, scanned entry by entry by LookupEnvironment when getenv finds no
// exact match.
extern char** environ;

namespace zvxpp::os {
namespace {

// The limit CombinePath checks both before joining and on the canonical result.
constexpr size_t kMaxPath = 260;

// The variable of exactly that name, else the first of that name in any case
// (names are case-insensitive on the system emulated).
std::optional<std::u16string> LookupEnvironment(std::u16string_view name) {
  std::string native = Utf16ToUtf8(name);
  // An empty name, or one holding "=", matches nothing: each entry's name ends at its first "=",
  // so such a name could never equal one.
  if (native.empty() || native.find('=') != std::string::npos) return std::nullopt;
  // The exact, case-sensitive name is tried first, so when both PATH and Path exist, the one asked
  // for wins.
  if (const char* value = std::getenv(native.c_str())) return Utf8ToUtf16(std::string_view(value));
  // Otherwise the first entry in environment order whose name matches ignoring case wins; entries
  // without "=" are skipped.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    // The name is the text before the first "=": "Path=/usr/bin" gives "Path", which a lookup of
    // PATH matches, and the value "/usr/bin".
    std::u16string entry_name = Utf8ToUtf16(std::string_view(*entry, static_cast<size_t>(equals - *entry)));
    if (EqualsIgnoreCase(entry_name, name)) return Utf8ToUtf16(std::string_view(equals + 1));
  }
  return std::nullopt;
}

std::u16string NonEmptyVariable(std::u16string_view name) {
  auto value = LookupEnvironment(name);
  // Unset and set-to-empty both come back empty, so callers treat either as absent.
  return value ? *value : std::u16string();
}

std::u16string HomeFolder() {
  // $HOME is used before the password database.
  std::u16string home = NonEmptyVariable(u"HOME");
  if (!home.empty()) return home;
  // getpwuid_r writes the entry's strings into this caller buffer; a failure or missing entry
  // falls through to an empty result.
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
  // Names are tried in the order given: for application data, APPDATA comes before
  // XDG_CONFIG_HOME.
  for (auto name : names) {
    std::u16string value = NonEmptyVariable(name);
    if (!value.empty()) return value;
  }
  std::u16string home = HomeFolder();
  if (home.empty()) return {};
  // An empty fallback names home itself; otherwise the join uses "/", so home "/home/u" and
  // "Music" give "/home/u/Music".
  return fallback.empty() ? home : home + u"/" + std::u16string(fallback);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The process's arguments after the program name, from /proc/self/cmdline.
std::vector<std::u16string> ReadCommandLine() {
  // The file holds each argument followed by a NUL; if it cannot be read, the result is empty.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> args;
  size_t start = 0;
  bool first = true;
  // The first piece is the program name and is dropped. The NUL after the last argument moves
  // start to the end, so no empty trailing argument appears, while an empty argument in the middle
  // is kept.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (!first) args.push_back(Utf8ToUtf16(std::string_view(all).substr(start, end - start)));
    first = false;
    start = end + 1;
  }
  return args;
}

// A locale with the full Unicode case tables, when the system has one.
locale_t UnicodeLocale() {
  // Looked up once, on the first call, with only LC_CTYPE; if neither locale exists it is null and
  // UpperCase maps ASCII only.
  static locale_t locale = [] {
    locale_t found = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (found == static_cast<locale_t>(nullptr)) {
      found = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    }
    return found;
  }();
  return locale;
}

class PosixSystem final : public SystemService {
 public:
  const std::vector<std::u16string>& CommandLineArguments() override;
  std::u16string ExpandEnvironment(const std::u16string& text) override;
  std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override;
  std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) override;
  std::u16string LongPathName(const std::u16string& path) override;
  std::u16string CombinePath(const std::u16string& dir, const std::u16string& file) override;
  std::u16string TimeSeparator() override { return u":"; }
  std::u16string DecimalSeparator() override { return u"."; }
  bool FarEastLocale() override { return false; }
  std::u16string DecodeAnsi(std::span<const uint8_t> bytes) override;
  std::u16string UpperCase(std::u16string_view text) override;
  std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) override;
  std::optional<OsVersion> GetVersion() override;
  uint16_t NativeProcessorArchitecture() override { return kProcessorArchitectureAmd64; }
  std::optional<bool> IsWow64Process() override { return false; }
  std::optional<std::u16string> UserName() override;
  std::u16string SystemModulePath() override { return {}; }
};

}  // namespace

const std::vector<std::u16string>& PosixSystem::CommandLineArguments() { return CommandLineReadOnce(ReadCommandLine); }

std::u16string PosixSystem::ExpandEnvironment(const std::u16string& text) {
  // Each name is resolved through LookupEnvironment, so expansion shares its exact-then-any-case
  // matching.
  return ExpandEnvironmentText(text, LookupEnvironment);
}

std::optional<std::u16string> PosixSystem::EnvironmentVariable(const std::u16string& name) {
  return LookupEnvironment(name);
}

std::u16string PosixSystem::ShellFolderPath(uintptr_t /*owner_window*/, int32_t csidl) {
  // Only the low byte picks the folder, so flag bits above it are ignored: 26 | 0x8000 still gives
  // application data.
  switch (csidl & 0xFF) {
    case 5:
      return FolderFrom({u"XDG_DOCUMENTS_DIR"}, u"Documents");  // personal
    case 13:
      return FolderFrom({u"XDG_MUSIC_DIR"}, u"Music");  // my music
    case 26:
      // With neither APPDATA nor XDG_CONFIG_HOME set and HOME "/home/u", this gives
      // "/home/u/.config".
      return FolderFrom({u"APPDATA", u"XDG_CONFIG_HOME"}, u".config");  // application data
    case 28:
      return FolderFrom({u"LOCALAPPDATA", u"XDG_DATA_HOME"}, u".local/share");  // local app data
    case 35:
      return FolderFrom({u"ProgramData"}, u".local/share/ProgramData");  // common app data
    case 38:
      return FolderFrom({u"ProgramFiles"}, u".local/lib");  // program files
    case 40:
      return FolderFrom({u"USERPROFILE"}, u"");  // user profile
    case 43:
      return FolderFrom({u"CommonProgramFiles"}, u".local/lib/Common Files");  // common files
    default:
      return {};
  }
}

std::u16string PosixSystem::LongPathName(const std::u16string& path) {
  // There are no short names: an existing path is its own long form.
  struct stat st {};
  // lstat counts a dangling link as existing; an empty or missing path gives an empty result.
  if (path.empty() || ::lstat(NativePath(path).c_str(), &st) != 0) return {};
  return path;
}

std::u16string PosixSystem::CombinePath(const std::u16string& dir, const std::u16string& file) {
  // As the system's buffer of MAX_PATH characters: what might not fit is refused.
  if (dir.size() + file.size() + 2 >= kMaxPath) return {};
  std::u16string joined;
  // A file that starts with a separator or a drive such as "D:" replaces dir instead of being
  // joined to it.
  bool file_is_absolute = !file.empty() && (IsSeparator(file[0]) || (file.size() > 1 && file[1] == u':'));
  if (file.empty() || dir.empty() || file_is_absolute) {
    joined = file.empty() ? dir : file;
  } else {
    joined = dir;
    // A backslash is added only when dir has no trailing separator: "C:\a" and "b" give "C:\a\b".
    if (!IsSeparator(joined.back())) joined += u'\\';
    joined += file;
  }
  std::u16string canonical = CanonicalizeWindowsPath(joined);
  return canonical.size() < kMaxPath ? canonical : std::u16string();
}

std::u16string CanonicalizeWindowsPath(std::u16string_view path) {
  // The root that ".." never climbs over: "\\", "\" or "/", "X:\", "X:".
  size_t root_length = 0;
  // For "\\srv\share\.." the root is "\\" and the result is "\\srv".
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    root_length = 2;
  } else if (!path.empty() && IsSeparator(path[0])) {
    root_length = 1;
  } else if (path.size() >= 2 && path[1] == u':') {
    // "C:\x" has a root of 3 characters, and the drive-relative "C:x" one of 2.
    root_length = path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  std::u16string root(path.substr(0, root_length));
  std::vector<std::u16string_view> segments;
  size_t start = root_length;
  bool trailing_separator = false;
  // "C:\a\.\b\..\c\" splits into a, ., b, .., c: "." is dropped, ".." removes b, and the separator
  // after c is remembered, giving "C:\a\c\".
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::u16string_view segment = path.substr(start, end - start);
    trailing_separator = end < path.size();
    if (segment == u"..") {
      // A ".." with nothing left to remove is dropped, so "\..\a" becomes "\a"; empty segments
      // from doubled separators vanish too.
      if (!segments.empty()) segments.pop_back();
    } else if (segment != u"." && !segment.empty()) {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  // The root keeps its own characters, but segments are joined with backslashes: "C:/a/b" gives
  // "C:/a\b".
  std::u16string out = root;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += u'\\';
    out += segments[i];
  }
  if (trailing_separator && !segments.empty()) out += u'\\';
  // A path that collapses to nothing, such as "a\.." or "", comes out as a single backslash.
  if (out.empty()) out = u"\\";
  return out;
}

std::optional<OsVersion> PosixSystem::GetVersion() {
  // A current Windows 10 workstation, so configurations take their modern
  // folder choices.
  return OsVersion{10, 0, 19045, kPlatformWin32Nt, kProductWorkstation};
}

std::optional<std::u16string> PosixSystem::UserName() {
  // Unlike HomeFolder, this uses the password database first and falls back to USER only when it
  // has no name for the effective user.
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

// Well-formed UTF-8 as such; every other byte as its Latin-1 character.
std::u16string PosixSystem::DecodeAnsi(std::span<const uint8_t> bytes) { return Utf8OrLatin1ToUtf16(bytes); }

std::u16string PosixSystem::UpperCase(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  locale_t locale = UnicodeLocale();
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodePoint(text, i);
    // ASCII letters are mapped directly, so they are upper-cased even when no Unicode locale was
    // found.
    if (cp >= u'a' && cp <= u'z') {
      cp -= 32;
    } else if (cp >= 0x80 && !(cp >= 0xD800 && cp <= 0xDFFF) && locale != static_cast<locale_t>(nullptr)) {
      cp = static_cast<uint32_t>(::towupper_l(static_cast<wint_t>(cp), locale));
    }
    AppendCodePoint(out, cp);
  }
  return out;
}

std::array<uint8_t, 16> PosixSystem::Md5(std::span<const uint8_t> bytes) {
  std::array<uint8_t, 16> digest{};
  unsigned int size = 0;
  // EVP_Digest computes the digest in one call into the zeroed array and writes its length, 16 for
  // MD5, to size.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

SystemService& BackendSystem() {
  static NoDestructor<PosixSystem> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
