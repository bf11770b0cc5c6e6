/*
 * Finds and reads values kept outside the configuration. A path goes through environment
 * expansion, then a folder macro table when a leading "%" survives, then long-name lookup and
 * canonicalization; any result over 259 characters is rejected. An install date is read from the
 * registry when the location names a root key, and from an INI file otherwise. Its raw text is
 * logged and turned into a day number or a date-time according to its length and digits, with 0
 * for a text that fits no form. The path, INI and install-date lookups catch exceptions and give
 * empty text or 0.
 */
#include "engine/value_locations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "base/numbers.h"
#include "base/utf.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/date_time.h"
#include "platform/system_info.h"
#include "platform/log.h"

namespace zvxpp {
namespace {

// Paths are used in buffers of 260 characters, terminator included.
constexpr size_t kMaxPathLength = 259;

// The value name under kShellFoldersKey that GetLocalLowFolder reads as the folder path.
constexpr std::u16string_view kLocalLowValue = u"{A520A1A4-1780-4FF6-BD18-167343C5AF16}";
constexpr std::u16string_view kShellFoldersKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct RootName {
  std::u16string_view name;
  os::RegKey root;
};
// RegRootFromName matches these names whole and without regard to case, so a name with a subkey
// appended matches no row.
constexpr RootName kRootNames[] = {
    {u"HKEY_CLASSES_ROOT", os::kHkeyClassesRoot},   {u"HKEY_CURRENT_USER", os::kHkeyCurrentUser},
    {u"HKEY_LOCAL_MACHINE", os::kHkeyLocalMachine}, {u"HKEY_USERS", os::kHkeyUsers},
    {u"HKEY_CURRENT_CONFIG", os::kHkeyCurrentConfig},
};

// A plain left-to-right scan starting at `from`. An empty pattern, a pattern longer than the text,
// or a start too near the end gives npos.
size_t FindIgnoreCase(std::u16string_view text, std::u16string_view pattern, size_t from = 0) {
  if (pattern.empty() || text.size() < pattern.size()) return std::u16string_view::npos;
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    if (EqualsIgnoreCase(text.substr(i, pattern.size()), pattern)) return i;
  }
  return std::u16string_view::npos;
}

// The environment expansion as the 260-character buffer holds it; none when
// it does not fit.
std::optional<std::u16string> ExpandEnvironment(std::u16string_view text) {
  std::u16string expanded = os::System().ExpandEnvironment(std::u16string(text));
  // None here makes ExpandPathMacros return an empty path.
  if (expanded.size() > kMaxPathLength) return std::nullopt;
  return expanded;
}

// The folder of a macro, then how it joins the given text.
enum class Join { kFolderThenRest, kReplaceMacro };

struct Macro {
  std::u16string_view text;
  Join join;
};

// `row` indexes the macro table below. On older systems, rows 1 and 2 switch to the common
// application data folder.
std::u16string MacroFolder(size_t row, bool older_system) {
  switch (row) {
    case 0: return GetShellFolder(kCsidlLocalAppData);
    case 1:
      return older_system ? GetSpecialFolder(0, kCsidlCommonAppData)
                          : ExpandEnvironment(u"%ProgramData%").value_or(std::u16string());
    case 2: return older_system ? GetSpecialFolder(0, kCsidlCommonAppData) : GetLocalLowFolder();
    case 3: return GetSpecialFolder(0, kCsidlCommonAppData);
    case 4: return GetSpecialFolder(0, kCsidlPersonal);
    case 5: return GetSpecialFolder(0, kCsidlMyMusic);
    default: return {};
  }
}

// The folder macro table: the first macro the given text holds (in any
// case) decides. None when no macro matches.
std::optional<std::u16string> ApplyFolderMacro(std::u16string_view given) {
  // Rows are tried in table order, not text order: in "%Documents%\%Music%" row 4 wins, and
  // "%Music%" stays in the rest.
  static constexpr Macro kMacros[] = {
      {u"%localappdata%", Join::kFolderThenRest}, {u"%commonappdata%", Join::kFolderThenRest},
      {u"%LocalLowAppData%", Join::kReplaceMacro}, {u"%ProgramData%", Join::kFolderThenRest},
      {u"%Documents%", Join::kFolderThenRest},     {u"%Music%", Join::kReplaceMacro},
  };
  for (size_t row = 0; row < std::size(kMacros); ++row) {
    const Macro& macro = kMacros[row];
    size_t at = FindIgnoreCase(given, macro.text);
    if (at == std::u16string_view::npos) continue;
    // Class 1, for an unrecognised or non-NT version, is below 6, so it also counts as an older
    // system.
    std::u16string folder = MacroFolder(row, GetOSVersionClass() < 6);
    // A folder the shell cannot name leaves no usable path.
    if (row == 0 && folder.empty()) return std::u16string();
    // Keeps what follows the first macro-length characters, which is the true rest only when the
    // macro opens the text. Example: "%Documents%\x" with folder F gives F\x.
    if (macro.join == Join::kFolderThenRest) return folder + std::u16string(given.substr(macro.text.size()));
    // The macro is cut out where it was found: "a%Music%b" with folder F gives aFb.
    return std::u16string(given.substr(0, at)) + folder + std::u16string(given.substr(at + macro.text.size()));
  }
  return std::nullopt;
}

std::u16string Decimal(int64_t value) { return AsciiToUtf16(std::to_string(value)); }

void Log(std::u16string_view line) { WriteDebugLog(line); }

// "mm/dd/yyyy" with "/", "hh:nn:ss" with ":", no other settings (so no
// milliseconds).
FormatSettings MonthDayYear() {
  FormatSettings format;
  format.short_date_format = u"mm/dd/yyyy";
  format.date_separator = u'/';
  format.time_separator = u':';
  format.decimal_separator = u'\0';
  return format;
}

// Truncates toward zero, so 45000.75 gives 45000 and -0.5 gives 0. NaN and values outside the open
// int32 range give 0.
int32_t DayNumber(double date_time) {
  double day = std::trunc(date_time);
  if (!(day > INT32_MIN && day < INT32_MAX)) return 0;
  return static_cast<int32_t>(day);
}

char16_t UserDecimalSeparator() {
  std::u16string separator = os::System().DecimalSeparator();
  return separator.empty() ? u'.' : separator[0];
}

// One attempt at a registry date: the value's text, or empty. Writes the
// attempt's log lines.
std::u16string ReadRegistryDateText(os::RegKey root, std::u16string_view location, std::u16string_view second,
                                    std::u16string_view third, std::optional<uint32_t> access) {
  std::u16string text;
  try {
    // With `access`, the key is opened under that access mask; without it, under the wrapper's
    // default.
    std::unique_ptr<RegistryAccess> registry =
        access ? std::make_unique<RegistryAccess>(*access) : std::make_unique<RegistryAccess>();
    registry->SetRootKey(root);
    std::u16string name(third);
    if (registry->OpenKeyReadOnly(std::u16string(second))) {
      switch (registry->GetDataType(name)) {
        // An integer becomes decimal text, so both value types go through the same text parsing in
        // the callers.
        case RegistryValueType::kInteger: text = Decimal(registry->ReadInteger(name)); break;
        case RegistryValueType::kString: text = registry->ReadString(name); break;
        default: Log(u"Registry GetInstallDays: Error DataType"); break;
      }
      Log(u"Registry GetInstallDays: " + text);
    }
    registry->CloseKey();
  } catch (...) {
    // The text keeps whatever it held when the exception was thrown.
    Log(u"Registry GetInstallDays except:[" + std::u16string(location) + u";" + std::u16string(second) + u";" +
        std::u16string(third) + u"]");
  }
  return text;
}

// The text of an INI value for the date lookups: the file is loaded into an
// object without a file name, so nothing is created or saved.
std::u16string ReadFileDateText(std::u16string_view file_path, std::u16string_view section,
                                std::u16string_view key) {
  IniFile ini;
  ini.LoadFromFile(file_path);
  return ini.ReadString(section, key, u"");
}

// The day number of an 8-character yyyymmdd text; none when it is no date.
std::optional<int32_t> CompactDate(std::u16string_view text) {
  // Rewrites the yyyymmdd text as yyyy/mm/dd and parses it with that format; a failed parse gives
  // none.
  std::u16string dated = std::u16string(text.substr(0, 4)) + u"/" + std::u16string(text.substr(4, 2)) + u"/" +
                         std::u16string(text.substr(6, 2));
  FormatSettings format;
  format.short_date_format = u"yyyy/mm/dd";
  format.date_separator = u'/';
  auto date = ParseDate(dated, format);
  if (!date) return std::nullopt;
  return DayNumber(*date);
}

int32_t CompactDateDay(std::u16string_view text) { return CompactDate(text).value_or(0); }

bool AllDigits(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// An INI date stored in a registry form: 5 digits are a day number, 8 digits
// a valid yyyymmdd date. None for any other text, which is read whole.
std::optional<int32_t> CompactFileDay(std::u16string_view text) {
  // Empty text counts as all digits here, then fails both length checks and gives none.
  if (!AllDigits(text)) return std::nullopt;
  // "45000" gives day 45000. Six, seven, or nine or more digits give none.
  if (text.size() == 5) return ParseInteger32(text);
  if (text.size() == 8) return CompactDate(text);
  return std::nullopt;
}

int32_t InstallDaysFromRegistry(os::RegKey root, std::u16string_view location, std::u16string_view second,
                                std::u16string_view third) {
  std::u16string text = ReadRegistryDateText(root, location, second, third, std::nullopt);
  int32_t days = 0;
  // Only exactly 8 characters are taken as yyyymmdd. Any other text must be a whole 32-bit
  // integer, such as an integer value 45000, or the result is 0.
  if (text.size() == 8) {
    days = CompactDateDay(text);
  } else {
    days = ParseInteger32(text).value_or(0);
  }
  Log(u"Registry GetInstallDays: " + text);
  return days;
}

int32_t InstallDaysFromFile(std::u16string_view location, std::u16string_view second, std::u16string_view third) {
  std::u16string text = ReadFileDateText(location, second, third);
  // Stays 0 for a text of 5 or fewer characters that is not a 5-digit number.
  int32_t days = 0;
  if (std::optional<int32_t> compact = CompactFileDay(text)) {
    days = *compact;
  } else if (text.size() > 5) {
    days = ParseInteger32(std::u16string_view(text).substr(0, 5)).value_or(0);
    if (days == 0) {
      auto moment = ParseDateTime(text, MonthDayYear());
      days = moment ? DayNumber(*moment) : 0;
    }
  }
  Log(u"File GetInstallDays: " + text);
  return days;
}

double InstallDateTimeFromRegistry(os::RegKey root, std::u16string_view location, std::u16string_view second,
                                   std::u16string_view third) {
  // First tried with read access on the 64-bit view, then with default access when that gives
  // empty text.
  std::u16string text =
      ReadRegistryDateText(root, location, second, third, os::kKeyRead | os::kKeyWow64View64);
  if (text.empty()) text = ReadRegistryDateText(root, location, second, third, std::nullopt);
  double value = 0;
  // Under 6 characters, the text is a number using the user's decimal separator. Longer texts,
  // 8-digit yyyymmdd ones included, are read as month/day/year date-times.
  if (text.size() < 6) {
    value = ParseFloat(text, UserDecimalSeparator()).value_or(0);
  } else {
    value = ParseDateTime(text, MonthDayYear()).value_or(0);
  }
  Log(u"Registry GetInstallDays: " + text);
  return value;
}

double InstallDateTimeFromFile(std::u16string_view location, std::u16string_view second,
                               std::u16string_view third) {
  std::u16string text = ReadFileDateText(location, second, third);
  double value = 0;
  // Compact forms give whole days. Longer texts keep their fraction, so "45000.25" stays 45000.25
  // when the separator is '.'.
  if (std::optional<int32_t> compact = CompactFileDay(text)) {
    value = *compact;
  } else if (text.size() > 5) {
    value = ParseFloat(text, UserDecimalSeparator()).value_or(0);
    if (value == 0) value = ParseDateTime(text, MonthDayYear()).value_or(0);
  }
  Log(u"File GetInstallDays: " + text);
  return value;
}

}  // namespace

std::u16string ExpandPathMacros(std::u16string_view path) {
  try {
    if (path.empty()) return {};
    // An empty expansion keeps the path as given.
    auto expanded = ExpandEnvironment(path);
    if (!expanded) return {};
    std::u16string result = expanded->empty() ? std::u16string(path) : *expanded;
    // Macros apply only when a leading '%' survives expansion, as with an unknown variable, and
    // they are matched in the original path.
    if (!result.empty() && result.front() == u'%') {
      auto with_folder = ApplyFolderMacro(path);
      if (with_folder) result = std::move(*with_folder);
    }
    // When the long form of a short name cannot be found, the result becomes empty.
    if (result.find(u'~') != std::u16string::npos) result = GetLongPath(result);
    if (result.find(u".\\") != std::u16string::npos) {
      std::u16string canonical = CanonicalizePath(result);
      if (!canonical.empty()) result = std::move(canonical);
    }
    // Checked again because a macro folder can lengthen the path beyond the buffer.
    if (result.size() > kMaxPathLength) return {};
    return result;
  } catch (...) {
    return {};
  }
}

// 0 means no root; the install-date lookups then treat the location as an INI file path.
os::RegKey RegRootFromName(std::u16string_view name) {
  for (const auto& root : kRootNames) {
    if (EqualsIgnoreCase(name, root.name)) return root.root;
  }
  return 0;
}

// Classes by major.minor: 1 for unrecognised or non-NT, 2 for 3.x/4.x, 3 for 5.0, 4 for 5.1 (or
// 5.2 when IsXpProfessionalX64 holds), 5 for other 5.2, 6 for 6.0, 7 for 6.1, 8 for 6.2/6.3, 10
// for 6.4 and 10.x.
int32_t GetOSVersionClass() {
  auto& os = os::System();
  auto version = os.GetVersion();
  if (!version || version->platform_id != os::kPlatformWin32Nt) return 1;
  uint32_t major = version->major;
  uint32_t minor = version->minor;
  if (major == 3 || major == 4) return 2;
  if (major == 5) {
    if (minor == 0) return 3;
    if (minor == 1) return 4;
    if (minor == 2) return IsXpProfessionalX64(*version, os.NativeProcessorArchitecture()) ? 4 : 5;
    return 1;
  }
  if (major == 6) {
    switch (minor) {
      case 0: return 6;
      case 1: return 7;
      case 2:
      case 3: return 8;
      case 4: return 10;
      default: return 1;
    }
  }
  return major == 10 ? 10 : 1;
}

std::u16string GetShellFolder(int32_t csidl) {
  std::u16string folder = os::System().ShellFolderPath(0, csidl);
  // Truncated to 260 characters rather than rejected, which is one more than the 259 cap the other
  // path helpers use.
  if (folder.size() > kMaxPathLength + 1) folder.resize(kMaxPathLength + 1);
  return folder;
}

std::u16string GetLocalLowFolder() {
  try {
    RegistryAccess registry;
    registry.SetRootKey(os::kHkeyCurrentUser);
    if (!registry.OpenKeyReadOnly(std::u16string(kShellFoldersKey))) return {};
    std::u16string name(kLocalLowValue);
    return registry.ValueExists(name) ? registry.ReadString(name) : std::u16string();
  } catch (...) {
    return {};
  }
}

std::u16string GetLongPath(std::u16string_view path) {
  try {
    std::u16string long_path = os::System().LongPathName(std::u16string(path));
    // An empty long form means the lookup failed.
    if (long_path.empty() || long_path.size() > kMaxPathLength) return {};
    return long_path;
  } catch (...) {
    return {};
  }
}

std::u16string CanonicalizePath(std::u16string_view path) {
  try {
    std::u16string canonical = os::System().CombinePath(u"", std::u16string(path));
    if (canonical.size() > kMaxPathLength) return {};
    return canonical;
  } catch (...) {
    return {};
  }
}

std::u16string ReadIniString(std::u16string_view file_path, std::u16string_view section, std::u16string_view key) {
  try {
    // A missing key reads as empty, and any exception gives empty text.
    return ReadFileDateText(file_path, section, key);
  } catch (...) {
    return {};
  }
}

std::u16string ReplaceWildcard(std::u16string_view text, std::u16string_view pattern, std::u16string_view word) {
  // An empty word leaves the text unchanged rather than removing the pattern, unlike ReplaceStars.
  if (word.empty() || pattern.empty()) return std::u16string(text);
  std::u16string out;
  size_t pos = 0;
  // Matches are found without regard to case, left to right and without overlap: "a*B*b" with
  // pattern "*b" and word "x" gives "axx".
  for (size_t at = FindIgnoreCase(text, pattern); at != std::u16string_view::npos;
       at = FindIgnoreCase(text, pattern, pos)) {
    out.append(text.substr(pos, at - pos)).append(word);
    pos = at + pattern.size();
  }
  out.append(text.substr(pos));
  return out;
}

int32_t GetInstallDays(std::u16string_view location, std::u16string_view second, std::u16string_view third) {
  try {
    // A location naming a root key is read as root;key path;value name, and any other location as
    // INI path;section;key.
    os::RegKey root = RegRootFromName(location);
    if (root != 0) return InstallDaysFromRegistry(root, location, second, third);
    return InstallDaysFromFile(location, second, third);
  } catch (...) {
    return 0;
  }
}

double GetInstallDateTime(std::u16string_view location, std::u16string_view second,
                              std::u16string_view third) {
  try {
    // Same dispatch as GetInstallDays, but the result can keep a fraction of a day.
    os::RegKey root = RegRootFromName(location);
    if (root != 0) return InstallDateTimeFromRegistry(root, location, second, third);
    return InstallDateTimeFromFile(location, second, third);
  } catch (...) {
    return 0;
  }
}

}  // namespace zvxpp
