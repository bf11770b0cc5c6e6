/*
 * Tests path-macro expansion, registry root names, wildcard replacement, long and canonical paths,
 * INI reading and install-date lookups against a ScopedFakeOs. The fake supplies the OS version,
 * environment, shell folders and a registry loaded from .reg text. ExpandPathMacros resolves a
 * leading %...% from environment variables, shell folders or the registry depending on the version
 * and collapses dot segments. It gives an empty string when it cannot build a path. The
 * install-date lookups take a file path or a registry root name as the location, read dates in
 * several stored forms and log their registry reads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/utf.h"
#include "engine/value_locations.h"
#include "platform/ini_file.h"
#include "support/fake_os.h"
#include "support/log_capture.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;
using testing::ScopedFakeOs;
using testing::TempDir;
using Env = std::map<std::u16string, std::u16string>;

// Loaded into the fake registry, this lists the low-integrity folder that GetLocalLowFolder
// reports. Replacing the registry with empty text leaves no such folder.
constexpr char kShellFolders[] = R"(Windows Registry Editor Version 5.00
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
"{A520A1A4-1780-4FF6-BD18-167343C5AF16}"="C:\\Users\\bob\\AppData\\LocalLow"
)";

// A Windows-form path of a test file: the library's own form of locations.
std::u16string WindowsForm(std::u16string path) {
  // TempDir paths use forward slashes, while the functions under test take the backslash form.
  for (auto& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// A Windows 7 system whose environment lacks the folder variables.
class PathMacroTest : public ::testing::Test {
 protected:
  // LOCALAPPDATA is absent here, so %localappdata% has to come from the shell folder table. Each
  // table entry answers one folder number the expansion asks for.
  void SetUp() override {
    os_.SetVersion(6, 1);
    os_.environment = Env{{u"ProgramData", u"C:\\ProgramData"}, {u"TOOLDIR", u"C:\\Tool"}};
    os_.shell_folders = {{28, u"C:\\Users\\bob\\AppData\\Local"},
                         {35, u"C:\\ProgramData"},
                         {5, u"C:\\Users\\bob\\Documents"},
                         {13, u"C:\\Users\\bob\\Music"}};
    os_.SetRegistry(kShellFolders);
  }
  ScopedFakeOs os_;
};

TEST_F(PathMacroTest, MacrosEnvironmentAndDotSegments) {
  struct Case {
    std::u16string location, path;
  } cases[] = {
      {u"", u""},
      {u"%localappdata%\\Tool\\a.ini", u"C:\\Users\\bob\\AppData\\Local\\Tool\\a.ini"},
      {u"%LOCALAPPDATA%\\a.ini", u"C:\\Users\\bob\\AppData\\Local\\a.ini"},
      {u"%COMMONAPPDATA%\\x.ini", u"C:\\ProgramData\\x.ini"},
      {u"x\\%commonappdata%\\y.ini", u"x\\%commonappdata%\\y.ini"},
      {u"%LocalLowAppData%\\x.ini", u"C:\\Users\\bob\\AppData\\LocalLow\\x.ini"},
      {u"%locallowappdata%\\x.ini", u"C:\\Users\\bob\\AppData\\LocalLow\\x.ini"},
      {u"%ProgramData%\\Tool\\m.ini", u"C:\\ProgramData\\Tool\\m.ini"},
      {u"%Documents%\\n.ini", u"C:\\Users\\bob\\Documents\\n.ini"},
      {u"%MUSIC%\\m.ini", u"C:\\Users\\bob\\Music\\m.ini"},
      {u"%TOOLDIR%\\a.ini", u"C:\\Tool\\a.ini"},
      {u"%UNKNOWN%\\a.ini", u"%UNKNOWN%\\a.ini"},
      {u"%TOOLDIR%\\sub\\..\\.\\a.ini", u"C:\\Tool\\a.ini"},
      {u"C:\\a\\.\\b\\..\\c.ini", u"C:\\a\\c.ini"},
      {u"C:\\no-such-folder\\PROGRA~1\\a.ini", u""},  // a short name needs an existing path
      {u"C:\\" + std::u16string(300, u'x'), u""},
  };
  // Macro names match in any letter case and expand only at the start of the location, as the
  // x\%commonappdata% row shows. An unknown name stays literal. A tilde component under a missing
  // folder and a 303-character path both give empty.
  for (const auto& c : cases) EXPECT_EQ(ExpandPathMacros(c.location), c.path) << Utf16ToUtf8(c.location);
}

TEST_F(PathMacroTest, FolderChoicesFollowTheSystem) {
  // Once the variable exists, it takes precedence over the shell folder.
  os_.environment = Env{{u"LOCALAPPDATA", u"D:\\Local"}};
  EXPECT_EQ(ExpandPathMacros(u"%localappdata%\\Tool\\a.ini"), u"D:\\Local\\Tool\\a.ini");
  // On version 6.1 this macro becomes %ProgramData%, which stays literal because the replaced
  // environment lacks that variable.
  EXPECT_EQ(ExpandPathMacros(u"%commonappdata%\\x.ini"), u"%ProgramData%\\x.ini");  // variable missing
  os_.SetVersion(5, 1);
  // On 5.1 both macros give C:\ProgramData even though neither the environment nor the registry
  // holds that path, so it comes from the shell folder table.
  EXPECT_EQ(ExpandPathMacros(u"%LocalLowAppData%\\x.ini"), u"C:\\ProgramData\\x.ini");
  EXPECT_EQ(ExpandPathMacros(u"%commonappdata%\\x.ini"), u"C:\\ProgramData\\x.ini");
  os_.SetVersion(10, 0);
  os_.SetRegistry("");  // no low-integrity folder listed: the macro becomes nothing
  EXPECT_EQ(ExpandPathMacros(u"%LocalLowAppData%\\x.ini"), u"\\x.ini");
  EXPECT_EQ(ExpandPathMacros(u"%LocalLowAppData%"), u"");
  EXPECT_EQ(GetLocalLowFolder(), u"");
  os_.environment = Env{};
  os_.shell_fails = true;
  // With no environment and failing shell-folder calls, the macro has no source and the whole
  // result is empty instead of literal.
  EXPECT_EQ(ExpandPathMacros(u"%localappdata%\\a.ini"), u"");
}

// The posix emulation's registry lists the low-integrity folder where
// Windows does: beside a local application data folder named "Local", else
// inside it.
TEST(LocalLowFolderTest, EmulatedRegistryListsOne) {
  if (testing::RegistryIsWritable()) GTEST_SKIP() << "the system's own registry lists it";
  ScopedFakeOs os;
  os.SetVersion(10, 0);
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/home/u/AppData/Local", u"/home/u/AppData/LocalLow"},
      {u"/home/u/.local/share/", u"/home/u/.local/share/LocalLow"},
  };
  // A local folder whose last component is Local gets LocalLow beside it. Any other folder, even
  // one with a trailing slash, gets LocalLow inside it.
  for (const auto& [local, low] : cases) {
    os.shell_folders = {{28, local}};
    EXPECT_EQ(GetLocalLowFolder(), low);
    EXPECT_EQ(ExpandPathMacros(u"%LocalLowAppData%\\Vendor\\m.ini"), low + u"\\Vendor\\m.ini");
  }
}

TEST_F(PathMacroTest, AnyLocationGivesAPathOrNothing) {
  const std::u16string inputs[] = {
      u"%", u"%%", u"%%%", u"%localappdata", u"%localappdata%", u"~", u".\\", u"..\\..\\..\\..", u"\\\\?\\C:\\x",
      u"C:\\a<b>|c\\x.ini", std::u16string(5000, u'%'), std::u16string(1000, u'~'), u"%Music%%Music%",
      std::u16string(u"a\0b", 3),
  };
  // Whatever the input, including unbalanced percent signs, tildes, a device prefix, illegal
  // characters, huge input or an embedded NUL, the result never exceeds 259 characters.
  for (const auto& input : inputs) EXPECT_LE(ExpandPathMacros(input).size(), 259u);
}

TEST(ValueLocationTest, RegistryRootNames) {
  struct Case {
    std::u16string name;
    os::RegKey root;
  } cases[] = {
      {u"HKEY_CLASSES_ROOT", os::kHkeyClassesRoot},     {u"HKEY_CURRENT_USER", os::kHkeyCurrentUser},
      {u"hkey_local_machine", os::kHkeyLocalMachine},   {u"Hkey_Users", os::kHkeyUsers},
      {u"HKEY_CURRENT_CONFIG", os::kHkeyCurrentConfig}, {u"HKLM", 0},
      {u"HKEY_LOCAL_MACHINE\\Software", 0},             {u"HKEY_PERFORMANCE_DATA", 0},
      {u" HKEY_USERS", 0},                              {u"", 0},
  };
  // Only the five full root names match, in any letter case. An abbreviation, a path, another root
  // name, a leading space or empty text all give 0.
  for (const auto& c : cases) EXPECT_EQ(RegRootFromName(c.name), c.root) << Utf16ToUtf8(c.name);
}

TEST(ValueLocationTest, ReplaceWildcard) {
  struct Case {
    std::u16string text, pattern, word, result;
  } cases[] = {
      {u"Show*", u"*", u"tip", u"Showtip"}, {u"*_*_show", u"*", u"tip", u"tip_tip_show"},
      {u"Show*", u"*", u"", u"Show*"},      {u"ABcab", u"B", u"x", u"Axcax"},
      {u"x", u"", u"y", u"x"},              {u"**", u"*", u"*", u"**"},
  };
  // Every occurrence is replaced, and matching ignores case: replacing B in ABcab also replaces
  // the lowercase b. An empty word or pattern leaves the text unchanged, and replacing * with *
  // does not loop.
  for (const auto& c : cases) EXPECT_EQ(ReplaceWildcard(c.text, c.pattern, c.word), c.result) << Utf16ToUtf8(c.text);
}

TEST(ValueLocationTest, LongAndCanonicalPaths) {
  TempDir dir;
  testing::WriteFileBytes(dir.path() / "exists.ini", {});
  std::u16string existing = WindowsForm(dir.File("exists.ini"));
  EXPECT_EQ(GetLongPath(existing), existing);
  EXPECT_EQ(GetLongPath(WindowsForm(dir.File("missing~1.ini"))), u"");
  // After collapsing, this path would name the existing file. The empty result shows the tilde
  // component is checked as written, before the .. removes it.
  EXPECT_EQ(ExpandPathMacros(WindowsForm(dir.File("sub~\\..\\exists.ini"))), u"");
  struct Case {
    std::u16string path, canonical;
  } cases[] = {
      {u"C:\\a\\.\\b\\..\\c.ini", u"C:\\a\\c.ini"},
      {u"C:\\a\\..\\..\\b.ini", u"C:\\b.ini"},
      {u"C:\\a\\b\\", u"C:\\a\\b\\"},
      {u"\\a\\.\\b", u"\\a\\b"},
      {u"a\\.\\b\\..\\c", u"a\\c"},
      {u"C:\\" + std::u16string(270, u'x') + u"\\..\\y", u""},
  };
  // A .. above the drive stays at the root, and a trailing separator is kept. Relative and
  // drive-less paths collapse the same way. The 278-character input gives empty even though
  // collapsing would shorten it.
  for (const auto& c : cases) EXPECT_EQ(CanonicalizePath(c.path), c.canonical) << Utf16ToUtf8(c.path.substr(0, 20));
}

TEST(ValueLocationTest, ReadIniStringCreatesNothing) {
  TempDir dir;
  std::u16string missing = dir.File("sub/missing.ini");
  EXPECT_EQ(ReadIniString(missing, u"S", u"k"), u"");
  EXPECT_FALSE(fs::exists(dir.path() / "sub"));
  const std::vector<uint8_t> ansi = {';', ' ', 'c', '\n', '[', 'S', ']', '\n', ' ', 'K', ' ', '=', ' ', '7', '\n'};
  testing::WriteFileBytes(dir.path() / "m.ini", ansi);
  // The section and key match despite their letter case, and the spaces around key and value are
  // trimmed.
  EXPECT_EQ(ReadIniString(dir.File("m.ini"), u"s", u"k"), u"7");
  EXPECT_EQ(testing::ReadFileBytes(dir.path() / "m.ini"), ansi);
}

// The stored forms of installation dates, in a file and in the registry,
// through both lookups.
TEST(InstallDateTest, StoredFormsFromFileAndRegistry) {
  // The columns differ by source. In the file, numeric text that is no date gives as days its
  // first five characters in these rows (20241301 gives 20241, 1234 gives 0). The registry keeps
  // whole numbers as they are (2024010 stays 2024010). Both read 20240101 and 01/01/2024 as 45292,
  // and 18:00 adds 0.75 of a day.
  struct Case {
    std::u16string text;  // empty: a 32-bit integer registry value 45292
    int32_t days_file, days_registry;
    double moment_file, moment_registry;
  } cases[] = {
      {u"", 0, 45292, 0, 45292.0},
      {u"45292", 45292, 45292, 45292.0, 45292.0},
      {u"45292.75", 45292, 0, 45292.75, 0},
      {u"20240101", 45292, 45292, 45292.0, 0},
      {u"20241301", 20241, 0, 20241301.0, 0},  // no date: read as any other text
      {u"2024010", 20240, 2024010, 2024010.0, 0},
      {u"1234", 0, 1234, 0, 1234.0},
      {u"01/01/2024 18:00:00", 45292, 0, 45292.75, 45292.75},
      {u"01/01/2024", 45292, 0, 45292.0, 45292.0},
      {u"12345", 12345, 12345, 12345.0, 12345.0},
      {u"00000 01/02/2024", 0, 0, 0, 0},
      {u"nonsense", 0, 0, 0, 0},
  };
  ScopedFakeOs os;
  // With "." as separator, 45292.75 reads as a number; the later switch to "," makes the same text
  // unreadable.
  os.decimal_separator = u".";
  TempDir dir;
  std::u16string file = dir.File("install.ini");
  testing::TestRegistry registry;
  for (const auto& c : cases) {
    std::string row = c.text.empty() ? "dword 45292" : Utf16ToUtf8(c.text);
    if (c.text.empty()) {
      // The integer-valued row exists only in the registry, so the file lookups are skipped for
      // it.
      registry.SetDword(u"", u"Date", 45292);
    } else {
      registry.SetString(u"", u"Date", c.text);
      IniFile(file).WriteString(u"Install", u"Date", c.text);  // saved as the object goes
      EXPECT_EQ(GetInstallDays(file, u"Install", u"date"), c.days_file) << row;
      EXPECT_DOUBLE_EQ(GetInstallDateTime(file, u"INSTALL", u"Date"), c.moment_file) << row;
    }
    // Root, section and key names are matched regardless of letter case in both lookups.
    EXPECT_EQ(GetInstallDays(u"HKEY_CURRENT_USER", registry.KeyPath(), u"Date"), c.days_registry) << row;
    EXPECT_DOUBLE_EQ(GetInstallDateTime(u"hkey_current_user", registry.KeyPath(), u"Date"), c.moment_registry)
        << row;
  }
  os.decimal_separator = u",";  // "45292.75" is then no number, and no date either
  IniFile(file).WriteString(u"Install", u"Date", u"45292.75");
  EXPECT_EQ(GetInstallDateTime(file, u"Install", u"Date"), 0);
  // A missing file gives 0, and the read does not create it.
  EXPECT_EQ(GetInstallDays(dir.File("missing.ini"), u"Install", u"Date"), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "missing.ini"));
}

TEST(InstallDateTest, LogLinesOfEachRead) {
  testing::LogCapture log;
  TempDir dir;
  testing::TestRegistry registry;
  registry.SetString(u"", u"Text", u"20240101");
  registry.SetExpandString(u"", u"Expand", u"20240101");
  std::u16string key = registry.KeyPath();
  // Each case pairs a lookup with its result and the exact log lines it adds, all under the
  // GetInstallDays label. A string value is logged twice with its text, and an expandable string
  // logs a DataType error. A missing key logs one empty line, and a date-time read of a missing
  // value logs five lines.
  struct Case {
    std::function<double()> lookup;
    double result;
    std::vector<std::u16string> lines;
  } cases[] = {
      {[&] { return GetInstallDays(u"HKEY_CURRENT_USER", key, u"Text"); },
       45292,
       {u"Registry GetInstallDays: 20240101", u"Registry GetInstallDays: 20240101"}},
      {[&] { return GetInstallDays(u"HKEY_CURRENT_USER", key, u"Expand"); },
       0,
       {u"Registry GetInstallDays: Error DataType", u"Registry GetInstallDays: ", u"Registry GetInstallDays: "}},
      {[&] { return GetInstallDays(u"HKEY_CURRENT_USER", key + u"\\missing", u"Text"); },
       0,
       {u"Registry GetInstallDays: "}},
      {[&] { return GetInstallDateTime(u"HKEY_CURRENT_USER", key, u"Missing"); },
       0,
       {u"Registry GetInstallDays: Error DataType", u"Registry GetInstallDays: ",
        u"Registry GetInstallDays: Error DataType", u"Registry GetInstallDays: ", u"Registry GetInstallDays: "}},
      {[&] { return GetInstallDateTime(dir.File("none.ini"), u"S", u"k"); }, 0, {u"File GetInstallDays: "}},
  };
  // Holds the number of log lines already checked, so each case compares only the lines its own
  // lookup added.
  size_t seen = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(c.lookup(), c.result);
    auto lines = log.Lines();
    ASSERT_GE(lines.size(), seen);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin() + static_cast<ptrdiff_t>(seen), lines.end()), c.lines);
    seen = lines.size();
  }
}

TEST(InstallDateTest, RegistryErrorsAreLoggedAndGiveZero) {
  testing::LogCapture log;
  log.os().SetRegistry(R"(Windows Registry Editor Version 5.00
[HKEY_LOCAL_MACHINE\Software\Tool]
"Odd"=hex(4):01,00,00,00,00,00,00,00
)");
  // The value is typed as a 32-bit integer but holds eight bytes. The lookup returns 0 after
  // logging an except line naming root, key and value.
  EXPECT_EQ(GetInstallDays(u"HKEY_LOCAL_MACHINE", u"Software\\Tool", u"Odd"), 0);
  EXPECT_EQ(log.Lines(), (std::vector<std::u16string>{
                             u"Registry GetInstallDays except:[HKEY_LOCAL_MACHINE;Software\\Tool;Odd]",
                             u"Registry GetInstallDays: "}));
}

TEST(InstallDateTest, UnusableLocationsGiveZero) {
  const std::u16string locations[] = {u"", u"C:\\a<b>|c\\x.ini", u"..\\..\\..", std::u16string(40000, u'a'),
                                      u"HKEY_USERS"};
  for (const auto& location : locations) {
    // Empty, illegal, relative, 40000-character and bare-root locations all return 0, even with an
    // over-long key or section.
    EXPECT_EQ(GetInstallDays(location, u"", std::u16string(300, u'k')), 0);
    EXPECT_EQ(GetInstallDateTime(location, std::u16string(70000, u's'), u""), 0);
  }
}

}  // namespace
}  // namespace zvxpp
