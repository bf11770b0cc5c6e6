/*
 * Tests the system_info functions against ScopedFakeOs, which supplies version, architecture,
 * WOW64 answer, shell folders, environment, user name and system module path, and then once
 * against the running system. IsWow64 keeps its first answer for the process, so each test that
 * changes the fake WOW64 answer calls internal::ResetWow64Cache before its queries and again at
 * the end, leaving no cached answer to later tests.
 */
#include <gtest/gtest.h>

#include "base/utf.h"
#include "engine/value_locations.h"
#include "platform/system_info.h"
#include "support/fake_os.h"

namespace zvxpp {
namespace {

using testing::ScopedFakeOs;

// Each row gives platform id, version, product type and architecture with the expected name and
// class. Version 5.2 is XP only as an x64 workstation, and unknown minors or platform 1 give an
// empty name with class 1. Build 22000 of 10.0 is named Windows 11 but stays class 10.
TEST(SystemInfoTest, VersionNamesAndClasses) {
  constexpr uint8_t kWorkstation = 1;
  constexpr uint8_t kServer = 3;
  constexpr uint16_t kX64 = os::kProcessorArchitectureAmd64;
  constexpr uint16_t kX86 = os::kProcessorArchitectureIntel;
  struct Case {
    uint32_t platform, major, minor, build;
    uint8_t product;
    uint16_t architecture;
    std::u16string name;
    int32_t version_class;
  } cases[] = {
      {2, 3, 51, 1057, kWorkstation, kX86, u"Windows NT", 2},
      {2, 4, 0, 1381, kServer, kX86, u"Windows NT", 2},
      {2, 5, 0, 2195, kWorkstation, kX86, u"Windows 2000", 3},
      {2, 5, 1, 2600, kWorkstation, kX86, u"Windows XP", 4},
      {2, 5, 2, 3790, kWorkstation, kX64, u"Windows XP", 4},
      {2, 5, 2, 3790, kServer, kX64, u"Windows 2003 Server", 5},
      {2, 5, 2, 3790, kWorkstation, kX86, u"Windows 2003 Server", 5},
      {2, 5, 3, 0, kWorkstation, kX86, u"", 1},
      {2, 6, 0, 6002, kWorkstation, kX64, u"Windows Vista", 6},
      {2, 6, 1, 7601, kWorkstation, kX64, u"Windows 7", 7},
      {2, 6, 2, 9200, kWorkstation, kX64, u"Windows 8", 8},
      {2, 6, 3, 9600, kServer, kX64, u"Windows 8", 8},
      {2, 6, 4, 9841, kWorkstation, kX64, u"Windows 10", 10},
      {2, 6, 5, 0, kWorkstation, kX64, u"", 1},
      {2, 10, 0, 19045, kWorkstation, kX64, u"Windows 10", 10},
      {2, 10, 0, 21999, kWorkstation, kX64, u"Windows 10", 10},
      {2, 10, 0, 22000, kWorkstation, kX64, u"Windows 11", 10},
      {2, 11, 0, 0, kWorkstation, kX64, u"Windows 11", 1},
      {2, 7, 0, 0, kWorkstation, kX64, u"", 1},
      {1, 4, 10, 1998, kWorkstation, kX86, u"", 1},
  };
  ScopedFakeOs os;
  for (const auto& c : cases) {
    os.version = os::OsVersion{c.major, c.minor, c.build, c.platform, c.product};
    os.architecture = c.architecture;
    std::string row = std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build);
    EXPECT_EQ(GetOSName(), c.name) << row;
    EXPECT_EQ(GetOSVersionClass(), c.version_class) << row;
  }
  // With no version available the name is empty and the class falls to 1.
  os.version = std::optional<os::OsVersion>();  // the system cannot tell
  EXPECT_EQ(GetOSName(), u"");
  EXPECT_EQ(GetOSVersionClass(), 1);
}

TEST(SystemInfoTest, Wow64AnswerIsKeptForTheProcess) {
  ScopedFakeOs os;
  internal::ResetWow64Cache();
  os.wow64 = std::optional<bool>(true);
  EXPECT_TRUE(IsWow64());
  os.wow64 = std::optional<bool>(false);
  // Still true: the first answer was cached, and the fake's new answer is not asked.
  EXPECT_TRUE(IsWow64());
  internal::ResetWow64Cache();
  os.wow64 = std::optional<bool>();  // no such query on this system
  // An unavailable query counts as false.
  EXPECT_FALSE(IsWow64());
  internal::ResetWow64Cache();
}

// With the shell failing, folders are rebuilt from environment variables, the version, the user
// name and the root of the system module path. Variable names match in any case and values are
// trimmed, and a blank value falls back to the built path. Major 5 gives the older layout, and
// WOW64 picks the x86 program folder.
TEST(SystemInfoTest, SpecialFolderFallbacksWhenTheShellFails) {
  using Env = std::map<std::u16string, std::u16string>;
  struct Case {
    int32_t csidl;
    uint32_t major;
    bool wow64;
    Env environment;
    std::u16string folder;
  } cases[] = {
      {35, 10, false, {}, u"C:\\ProgramData"},
      {35, 5, false, {}, u"C:\\Documents and Settings\\All Users\\Application Data"},
      {35, 10, false, {{u"PROGRAMDATA", u"  D:\\Shared  "}}, u"D:\\Shared"},
      {35, 10, false, {{u"ProgramData", u"   "}}, u"C:\\ProgramData"},
      {26, 10, false, {}, u"C:\\Users\\bob\\AppData\\Roaming"},
      {26, 5, false, {}, u"C:\\Documents and Settings\\bob\\Application Data"},
      {28, 6, false, {}, u"C:\\Users\\bob\\AppData\\Local"},
      {28, 5, false, {}, u"C:\\Documents and Settings\\bob\\Local Settings\\Application Data"},
      {28, 10, false, {{u"LOCALAPPDATA", u"L:\\"}}, u"L:\\"},
      {40, 10, false, {}, u"C:\\Users\\bob"},
      {40, 5, false, {}, u"C:\\Documents and Settings\\bob"},
      {38, 10, false, {}, u"C:\\Program Files"},
      {38, 5, true, {}, u"C:\\Program Files (x86)"},
      {38, 10, false, {{u"ProgramFiles", u"E:\\PF"}, {u"ProgramFiles(x86)", u"F:\\X86"}}, u"E:\\PF"},
      {38, 10, true, {{u"ProgramFiles", u"E:\\PF"}, {u"ProgramFiles(x86)", u"F:\\X86"}}, u"F:\\X86"},
      {43, 10, false, {}, u"C:\\Program Files\\Common Files"},
      {43, 10, true, {}, u"C:\\Program Files (x86)\\Common Files"},
      {5, 10, false, {{u"USERPROFILE", u"U:\\"}}, u""},  // no fallback for this folder
  };
  ScopedFakeOs os;
  os.shell_fails = true;
  os.user_name = std::optional<std::u16string>(u"bob");
  os.system_module_path = u"C:\\Windows\\system32\\kernel32.dll";
  for (const auto& c : cases) {
    internal::ResetWow64Cache();
    // Set per row together with the WOW64 answer, after the cache reset, so each row sees its own
    // values.
    os.SetVersion(c.major, 1);
    os.wow64 = std::optional<bool>(c.wow64);
    os.environment = c.environment;
    EXPECT_EQ(GetSpecialFolder(0, c.csidl), c.folder) << c.csidl << " on " << c.major;
  }
  internal::ResetWow64Cache();

  os.environment = Env{};
  // A UNC system path makes the fallback root the server share instead of a drive.
  os.system_module_path = u"\\\\server\\share\\Windows\\kernel32.dll";
  EXPECT_EQ(GetSpecialFolder(0, kCsidlCommonAppData), u"\\\\server\\share\\ProgramData");
  os.shell_fails = false;
  os.shell_folders = {{kCsidlCommonAppData, u"C:"}, {kCsidlPersonal, u"C:"}, {kCsidlAppData, u"S:\\Roaming"}};
  // A shell answer as short as "C:" is rejected for the common data folder and the fallback used,
  // yet the same answer is returned as is for kCsidlPersonal.
  EXPECT_EQ(GetSpecialFolder(0, kCsidlCommonAppData), u"\\\\server\\share\\ProgramData");  // too short
  EXPECT_EQ(GetSpecialFolder(0, kCsidlPersonal), u"C:");
  EXPECT_EQ(GetSpecialFolder(0, kCsidlAppData), u"S:\\Roaming");
  os.user_name = std::optional<std::u16string>();
  // No user name gives an empty text.
  EXPECT_EQ(GetWinUserName(), u"");
}

// Needs a real system of version class 6 or later and a 64-bit process, and every listed folder
// must be longer than a bare drive.
TEST(SystemInfoTest, RunningSystemAnswers) {
  EXPECT_NE(GetOSName(), u"");
  EXPECT_GE(GetOSVersionClass(), 6);
  EXPECT_FALSE(IsWow64());  // a 64-bit process
  EXPECT_NE(GetWinUserName(), u"");
  for (int32_t csidl : {kCsidlAppData, kCsidlLocalAppData, kCsidlCommonAppData, kCsidlPersonal}) {
    EXPECT_GT(GetSpecialFolder(0, csidl).size(), 2u) << csidl;
    EXPECT_GT(GetShellFolder(csidl).size(), 2u) << csidl;
  }
}

}  // namespace
}  // namespace zvxpp
