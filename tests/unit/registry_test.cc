/*
 * Tests RegistryAccess against a fake operating system whose registry is loaded from .reg text,
 * and also against the system registry itself. FakeRegistryTest installs kRegistry through
 * ScopedFakeOs before each test and opens Software\Tool, so every TEST_F starts with that key
 * current. ErrorOf turns a raised ERegistryException into its message, so tables can list the
 * exact error texts they expect. Standalone tests install their own registry service
 * (QueryRightsOnlyRegistry), feed malformed or very large .reg text to the parser, or store values
 * through testing::TestRegistry and read them back in both the 64-bit and 32-bit views.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/utf.h"
#include "platform/registry.h"
#include "support/fake_os.h"
#include "support/os_test_seam.h"

namespace zvxpp {
namespace {

using testing::ScopedFakeOs;
using Names = std::vector<std::u16string>;

// Each value line drives one parser case: quoted text with escaped backslashes and quotes, dword,
// hex(b), hex(2), hex(7), a hex list continued by a trailing backslash, deletion with =-, and
// lines that must be dropped (Garbage, Unclosed). The keys that follow give a listed subkey, a
// Wow6432Node subkey that is reached only by opening it by name, a [-...] header whose values are
// ignored, two views of HKEY_LOCAL_MACHINE\SOFTWARE\Tool, and an unknown root.
constexpr char kRegistry[] = R"(Windows Registry Editor Version 5.00

; a comment
[HKEY_CURRENT_USER\Software\Tool]
@="default"
"Text"="C:\\Program Files\\\"Tool\""
"Empty"=""
"Dword"=dword:ffffffff
"Byte"=dword:000000ff
"Qword"=hex(b):00,00,00,00,00,01,00,00
"Expand"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00
"Binary"=hex:01,ab
"Multi"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00
"LongDword"=hex(4):01,00,00,00,00,00,00,00
"Long"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\
  17,18,19,1a
"Gone"=-
"Garbage"=what is this
"Unclosed="x"

[HKEY_CURRENT_USER\Software\Tool\Microsoft]
[HKEY_CURRENT_USER\Software\Tool\Wow6432Node]
"Hidden"="yes"
[-HKEY_CURRENT_USER\Software\Removed]
"Ignored"="1"
[HKEY_LOCAL_MACHINE\SOFTWARE\Tool]
"Bits"="64"
[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Tool]
"Bits"="32"
[HKEY_NOT_A_ROOT\X]
"Lost"="1"
)";

// Opens HKEY_CURRENT_USER\Software\Tool of the fake registry.
class FakeRegistryTest : public ::testing::Test {
 protected:
  // The fake registry must be installed before the key is opened. ASSERT stops the test when the
  // open fails, so no test body runs without a current key.
  void SetUp() override {
    os_.SetRegistry(kRegistry);
    ASSERT_TRUE(registry_.OpenKeyReadOnly(u"Software\\Tool"));
  }

  // The message of the error `call` raises, or "no error".
  template <class Call>
  std::u16string ErrorOf(Call call) {
    // Only ERegistryException is caught, so any other exception still fails the test. A call that
    // returns normally yields the "no error" sentinel, which the error table expects for reading a
    // missing string.
    try {
      call();
    } catch (const ERegistryException& error) {
      return error.Message();
    }
    return u"no error";
  }

  // os_ is declared before registry_, so the fake is in place when registry_ is built, and it is
  // destroyed after registry_ because members are destroyed in reverse order.
  ScopedFakeOs os_;
  RegistryAccess registry_;
};

// Reading "text" finds "Text", so value names match without regard to case. Values deleted with =-
// or written in a malformed form do not exist, and the Qword and Multi values are typed kUnknown.
TEST_F(FakeRegistryTest, RegFileValuesReadBackWithTheirTypes) {
  EXPECT_EQ(registry_.ReadString(u""), u"default");
  EXPECT_EQ(registry_.ReadString(u"text"), u"C:\\Program Files\\\"Tool\"");
  EXPECT_EQ(registry_.ReadString(u"Empty"), u"");
  EXPECT_EQ(registry_.ReadString(u"Expand"), u"%PATH%");  // not expanded
  // The dword ffffffff reads back as -1, so ReadInteger sign-extends the 32-bit value.
  EXPECT_EQ(registry_.ReadInteger(u"Dword"), -1);
  EXPECT_EQ(registry_.ReadInteger(u"Qword"), int64_t{1} << 40);
  // Each string of a multi-string comes back followed by a carriage return, so the two strings "a"
  // and "bc" read as "a\rbc\r".
  EXPECT_EQ(registry_.ReadMULTISZString(u"Multi"), u"a\rbc\r");
  // The continued hex line is joined: 23 bytes before the backslash plus 4 bytes after it give 27.
  EXPECT_EQ(registry_.GetDataSize(u"Long"), 27);
  for (const char16_t* absent : {u"Gone", u"Garbage", u"Unclosed", u"Missing"}) {
    EXPECT_FALSE(registry_.ValueExists(absent)) << Utf16ToUtf8(absent);
  }
  // GetDataSize reports -1 for a value that does not exist.
  EXPECT_EQ(registry_.GetDataSize(u"Missing"), -1);

  struct TypeCase {
    const char16_t* name;
    RegistryValueType type;
  } types[] = {
      {u"Text", RegistryValueType::kString},      {u"Expand", RegistryValueType::kExpandString},
      {u"Dword", RegistryValueType::kInteger},    {u"Binary", RegistryValueType::kBinary},
      {u"Qword", RegistryValueType::kUnknown},    {u"Multi", RegistryValueType::kUnknown},
      {u"Missing", RegistryValueType::kUnknown},
  };
  for (const auto& t : types) EXPECT_EQ(registry_.GetDataType(t.name), t.type) << Utf16ToUtf8(t.name);
}

// Integer reads put a step tag and a numeric code after the value name inside the message, while
// string, float and binary reads name the value alone. Reading a missing string raises nothing.
TEST_F(FakeRegistryTest, TypedReadsRaiseTheirErrorTexts) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::u16string error;
  } cases[] = {
      {"integer of a string", [&] { registry_.ReadInteger(u"Text"); }, u"Invalid data type for 'Text_type failed1'"},
      {"integer of a binary", [&] { registry_.ReadInteger(u"Binary"); }, u"Invalid data type for 'Binary_type failed3'"},
      {"missing integer", [&] { registry_.ReadInteger(u"Missing"); },
       u"Invalid data type for 'Missing_query Info failed2'"},
      {"oversized dword", [&] { registry_.ReadInteger(u"LongDword"); },
       u"Invalid data type for 'LongDword_GetDWORD failed234'"},
      {"string of a dword", [&] { registry_.ReadString(u"Dword"); }, u"Invalid data type for 'Dword'"},
      {"float of a string", [&] { registry_.ReadFloat(u"Text"); }, u"Invalid data type for 'Text'"},
      {"float of short binary", [&] { registry_.ReadFloat(u"Binary"); }, u"Invalid data type for 'Binary'"},
      {"missing float", [&] { registry_.ReadFloat(u"Missing"); }, u"Failed to get data for 'Missing'"},
      {"binary into a small buffer",
       [&] {
         // Four bytes cannot hold the 27-byte value, so the read raises instead of filling the
         // buffer.
         uint8_t buffer[4];
         registry_.ReadBinaryData(u"Long", buffer);
       },
       u"Invalid data type for 'Long'"},
      {"write refused", [&] { registry_.WriteString(u"New", u"x"); }, u"Failed to set data for 'New'"},
      {"create refused", [&] { registry_.CreateKey(u"Sub"); }, u"Failed to create key Sub"},
      {"missing string", [&] { registry_.ReadString(u"Missing"); }, u"no error"},
  };
  // Each lambda captures registry_ by reference, so it acts on the fixture's open key.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
  uint8_t buffer[32] = {};
  // With enough room, ReadBinaryData returns the byte count, 27, and the last byte lands at index
  // 26. For a missing value it returns 0 without raising.
  EXPECT_EQ(registry_.ReadBinaryData(u"Long", buffer), 27);
  EXPECT_EQ(buffer[26], 0x1a);
  EXPECT_EQ(registry_.ReadBinaryData(u"Missing", buffer), 0);
}

// A value longer than the limit reads as an empty string, not as a truncated string and not as an
// error. Raising the limit to 100 makes the same read succeed, so the limit is checked on every
// read.
TEST_F(FakeRegistryTest, TextReadsHonourTheBufferLimit) {
  registry_.SetLimitBufferSize(4);  // two characters: "default" does not fit
  EXPECT_EQ(registry_.ReadString(u""), u"");
  registry_.SetLimitBufferSize(100);
  EXPECT_EQ(registry_.ReadString(u""), u"default");
}

// Plain dwords print as decimal; with the prefix they print as dword: and eight uppercase hex
// digits. Binary and qword data print as comma-separated uppercase hex bytes, prefixed with plain
// hex:. Strings never get a prefix, and a missing value gives an empty string either way.
TEST_F(FakeRegistryTest, DataAsStringWithAndWithoutPrefix) {
  struct Case {
    const char16_t* name;
    std::u16string plain, prefixed;
  } cases[] = {
      {u"Byte", u"255", u"dword:000000FF"}, {u"Dword", u"-1", u"dword:FFFFFFFF"},
      {u"Binary", u"01,AB", u"hex:01,AB"},  {u"Qword", u"00,00,00,00,00,01,00,00", u"hex:00,00,00,00,00,01,00,00"},
      {u"Text", u"C:\\Program Files\\\"Tool\"", u"C:\\Program Files\\\"Tool\""},
      {u"Missing", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registry_.GetDataAsString(c.name, false), c.plain) << Utf16ToUtf8(c.name);
    EXPECT_EQ(registry_.GetDataAsString(c.name, true), c.prefixed) << Utf16ToUtf8(c.name);
  }
}

TEST_F(FakeRegistryTest, KeyPathsNamesAndViews) {
  Names names;
  // Only Microsoft is listed, although Wow6432Node exists and opens by name below.
  registry_.GetKeyNames(names);
  EXPECT_EQ(names, Names{u"Microsoft"});
  EXPECT_TRUE(registry_.HasSubKeys());
  // The vector's contents are replaced, not appended to: the 11 values that survived parsing, with
  // the default value's empty name first.
  registry_.GetValueNames(names);
  EXPECT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), u"");

  ASSERT_TRUE(registry_.OpenKey(u"Wow6432Node", false));  // relative to the open key
  EXPECT_EQ(registry_.CurrentPath(), u"Software\\Tool\\Wow6432Node");
  EXPECT_EQ(registry_.ReadString(u"Hidden"), u"yes");
  EXPECT_FALSE(registry_.OpenKey(u"Missing", false));
  EXPECT_EQ(registry_.CurrentPath(), u"Software\\Tool\\Wow6432Node");  // unchanged
  ASSERT_TRUE(registry_.OpenKey(u"\\Software", false));               // from the root
  EXPECT_EQ(registry_.CurrentPath(), u"Software");
  // KeyExists resolves relative to the current key, Software. Removed is absent because its [-...]
  // header deleted it.
  EXPECT_TRUE(registry_.KeyExists(u"Tool\\Microsoft"));
  EXPECT_FALSE(registry_.KeyExists(u"Removed"));

  registry_.SetRootKey(os::kHkeyLocalMachine);
  EXPECT_EQ(registry_.CurrentKey(), 0u);  // a new root closes the key
  // kKeyRead combined with a view flag selects a different HKEY_LOCAL_MACHINE\SOFTWARE\Tool, told
  // apart by its Bits value. The lowercase "Software" still matches "SOFTWARE".
  for (auto [view, bits] : {std::pair{os::kKeyWow64View64, u"64"}, std::pair{os::kKeyWow64View32, u"32"}}) {
    RegistryAccess viewed(os::kKeyRead | view);
    viewed.SetRootKey(os::kHkeyLocalMachine);
    ASSERT_TRUE(viewed.OpenKeyReadOnly(u"Software\\Tool"));
    EXPECT_EQ(viewed.ReadString(u"Bits"), bits);
  }
}

// Grants only query rights, as a key with a restrictive ACL does; in force
// for its lifetime.
class QueryRightsOnlyRegistry : public os::EmulatedRegistry {
 public:
  // Parses reg_text into the emulated registry. installed_ is built after the base, so this object
  // becomes the registry service only once it is filled, and stays so until it is destroyed.
  explicit QueryRightsOnlyRegistry(std::string_view reg_text)
      : os::EmulatedRegistry(testing::RegistryFromText(reg_text)), installed_(os::Services{.registry = this}) {}
  // Records every requested mask. A request whose rights, with the view bits masked out, are
  // anything but kKeyQueryValue is denied; an accepted request goes on to the normal lookup, so a
  // missing key still fails.
  uint32_t OpenRegKey(os::RegKey key, const std::u16string& sub_key, uint32_t access, os::RegKey* result) override {
    masks.push_back(access);
    if ((access & ~os::kKeyWow64Views) != os::kKeyQueryValue) return os::kErrorAccessDenied;
    return EmulatedRegistry::OpenRegKey(key, sub_key, access, result);
  }
  // Requested masks in call order, read by the tests.
  std::vector<uint32_t> masks;

 private:
  os::ScopedOverride installed_;
};

TEST(RegistryTest, OpenKeyReadOnlyFallsBackToQueryRights) {
  QueryRightsOnlyRegistry os(kRegistry);
  RegistryAccess registry(os::kKeyRead | os::kKeyWow64View64);
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"Software\\Tool"));
  // OpenKeyReadOnly tries three masks in turn. The first two are denied, and the third is the one
  // the override accepts.
  EXPECT_EQ(os.masks, (std::vector<uint32_t>{0x20119, 0x20109, 0x101}));
  // Access reports the mask that succeeded, not the one given to the constructor.
  EXPECT_EQ(registry.Access(), 0x101u);
  EXPECT_EQ(registry.ReadString(u"Text"), u"C:\\Program Files\\\"Tool\"");

  os.masks.clear();
  os::RegKey open = registry.CurrentKey();
  EXPECT_FALSE(registry.OpenKeyReadOnly(u"\\Software\\Missing"));
  // A failing open still tries all three masks, but it keeps the earlier key and the earlier
  // access mask.
  EXPECT_EQ(os.masks.size(), 3u);
  EXPECT_EQ(registry.CurrentKey(), open);
  EXPECT_EQ(registry.Access(), 0x101u);
}

TEST(RegistryTest, ConnectingReachesOnlyThisComputer) {
  ScopedFakeOs os;
  os.SetRegistry(kRegistry);
  RegistryAccess registry;
  registry.SetRootKey(os::kHkeyLocalMachine);
  // A remote machine name fails and leaves the root unchanged.
  EXPECT_FALSE(registry.RegistryConnect(u"\\\\no-such-host.invalid"));
  EXPECT_EQ(registry.RootKey(), os::kHkeyLocalMachine);
  // An empty name connects to this computer and replaces the root with a connected handle. That
  // handle still resolves HKEY_LOCAL_MACHINE paths, as the 64-bit Bits value shows.
  ASSERT_TRUE(registry.RegistryConnect(u""));
  EXPECT_NE(registry.RootKey(), os::kHkeyLocalMachine);
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"SOFTWARE\\Tool"));
  EXPECT_EQ(registry.ReadString(u"Bits"), u"64");
}

// Malformed tails and random strings are appended to kRegistry. None of them may disturb the keys
// parsed before them, so Software\Tool and its default value must still read back.
TEST(RegistryEmulationTest, AnyContentParsesWithoutHarm) {
  const std::string tails[] = {
      "[", "[]", "[\\]", "[HKEY_CURRENT_USER", "\"a\"=", "\"a\"=hex(zz):00", "\"a\"=hex:0g", "\"a\"=dword:123456789",
      "\"a\"=hex:01,\\", "@", "\"\\", std::string("\0\xff\xfe\x80", 4), "[HKEY_CURRENT_USER\\\\\\]\n\"a\"=\"b\"",
  };
  // The fixed seed makes the 200 noise strings the same on every run. Their lengths range from 0
  // to 299.
  std::mt19937 random(11);
  std::vector<std::string> inputs(std::begin(tails), std::end(tails));
  const std::string alphabet = "[]\\\"=@:,;-hexdword(b)0123456789abcdef\r\n\xff\xfe ";
  for (int i = 0; i < 200; ++i) {
    std::string noise(random() % 300, '\0');
    for (auto& c : noise) c = alphabet[random() % alphabet.size()];
    inputs.push_back(noise);
  }
  for (const auto& tail : inputs) {
    ScopedFakeOs os;
    os.SetRegistry(std::string(kRegistry) + tail);
    RegistryAccess registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(u"Software\\Tool"));
    EXPECT_EQ(registry.ReadString(u""), u"default");
    Names names;
    registry.GetValueNames(names);
  }
  ScopedFakeOs os;
  // A file that starts with the FF FE byte order mark is decoded as UTF-16LE. Opening "u" then
  // finds the key written as U.
  os.SetRegistry(std::string("\xFF\xFE", 2) + StringToUtf16Le(u"[HKEY_USERS\\U]\r\n\"ü\"=\"ö\"\r\n"));
  RegistryAccess registry;
  registry.SetRootKey(os::kHkeyUsers);
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"u"));
  EXPECT_EQ(registry.ReadString(u"ü"), u"ö");
}

// What regedit exports and what a hostile file may hold: CR LF line ends
// inside "\" continuations, keys deeper than the 512 levels the system
// allows, and very many sibling keys in any order.
TEST(RegistryEmulationTest, ExportedLayoutsDepthAndManySiblings) {
  // Backslash continuations ending in CR LF keep the hex list going, so Long holds 6 bytes and the
  // After line is still parsed as its own value.
  const std::string wrapped =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\W]\r\n"
      "\"Long\"=hex:00,01,02,\\\r\n  03,04,\\\r\n  05\r\n\"After\"=\"x\"\r\n";
  // The first key is 300000 levels deep and is dropped together with its value. The second key is
  // exactly 512 levels deep and is kept.
  std::string deep = "[HKEY_CURRENT_USER";
  for (int i = 0; i < 300000; ++i) deep += "\\k";
  deep += "]\n\"Lost\"=\"1\"\n[HKEY_CURRENT_USER";
  for (int i = 0; i < 512; ++i) deep += "\\d";
  deep += "]\n\"Kept\"=\"1\"\n";
  // 50000 sibling keys are written in shuffled order, then KEY7, which differs from Key7 only in
  // case. KEY7 must merge into Key7, and the count check below proves that no extra sibling
  // appears.
  std::mt19937 random(7);
  std::vector<int> order(50000);
  for (int i = 0; i < static_cast<int>(order.size()); ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::string siblings;
  for (int i : order) siblings += "[HKEY_CURRENT_USER\\Many\\Key" + std::to_string(i) + "]\n";
  siblings += "[HKEY_CURRENT_USER\\Many\\KEY7]\n\"Same\"=\"key in another case\"\n";

  ScopedFakeOs os;
  os.SetRegistry(wrapped + deep + siblings);
  RegistryAccess registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"W"));
  EXPECT_EQ(registry.GetDataSize(u"Long"), 6);
  EXPECT_EQ(registry.ReadString(u"After"), u"x");

  std::u16string path;
  // Builds d\d\...\d with 512 parts. The leading backslash makes the open start from the root.
  for (int i = 0; i < 512; ++i) path += i == 0 ? u"d" : u"\\d";
  EXPECT_TRUE(registry.OpenKeyReadOnly(u"\\" + path));
  EXPECT_EQ(registry.ReadString(u"Kept"), u"1");
  EXPECT_FALSE(registry.OpenKeyReadOnly(u"\\k\\k\\k")) << "a key deeper than 512 levels is not read";

  ASSERT_TRUE(registry.OpenKeyReadOnly(u"\\Many"));
  Names names;
  registry.GetKeyNames(names);
  ASSERT_EQ(names.size(), order.size());
  // Subkeys are listed sorted without regard to case, whatever their order in the file.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return AsciiToLower(a) < AsciiToLower(b);
  }));
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"key7"));
  EXPECT_EQ(registry.ReadString(u"Same"), u"key in another case");
}

// Values stored through the system itself: the real registry under Windows,
// the file the posix backend reads elsewhere.
TEST(SystemRegistryTest, ValuesStoredBySystemReadBackInBothViews) {
  // v64 and v32 are each stored in their own view, so each read below sees only the key of its
  // view.
  testing::TestRegistry stored;
  for (uint32_t view : {os::kKeyWow64View64, os::kKeyWow64View32}) {
    std::u16string sub = view == os::kKeyWow64View64 ? u"v64" : u"v32";
    stored.SetString(sub, u"text", u"in " + sub, view);
    stored.SetDword(sub, u"dword", 0xFFFFFFFF, view);
    stored.SetQword(sub, u"qword", uint64_t{1} << 40, view);
    stored.SetExpandString(sub, u"expand", u"%SystemRoot%\\x", view);
  }
  for (uint32_t view : {os::kKeyWow64View64, os::kKeyWow64View32}) {
    std::u16string sub = view == os::kKeyWow64View64 ? u"v64" : u"v32";
    RegistryAccess registry(os::kKeyRead | view);
    ASSERT_TRUE(registry.OpenKeyReadOnly(stored.KeyPath() + u"\\" + sub));
    // Here the system grants the requested mask, so Access matches it unchanged.
    EXPECT_EQ(registry.Access(), os::kKeyRead | view);
    EXPECT_EQ(registry.ReadString(u"text"), u"in " + sub);
    EXPECT_EQ(registry.ReadInteger(u"dword"), -1);
    EXPECT_EQ(registry.ReadInteger(u"qword"), int64_t{1} << 40);
    // The qword is typed kUnknown, yet ReadInteger still returns its full 64-bit value.
    EXPECT_EQ(registry.GetDataType(u"qword"), RegistryValueType::kUnknown);
    EXPECT_EQ(registry.GetDataType(u"expand"), RegistryValueType::kExpandString);
    EXPECT_EQ(registry.ReadString(u"expand"), u"%SystemRoot%\\x");
  }
  RegistryAccess registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly(stored.KeyPath() + u"\\missing"));
}

TEST(SystemRegistryTest, WritesReadBackAndKeysMoveAndDelete) {
  if (!testing::RegistryIsWritable()) GTEST_SKIP() << "this system's registry is read-only";
  testing::TestRegistry stored;
  stored.SetQword(u"w", u"q", 5);
  RegistryAccess registry;
  // With CanCreate true, OpenKey would create w; here w already exists from SetQword.
  ASSERT_TRUE(registry.OpenKey(stored.KeyPath() + u"\\w", /*CanCreate=*/true));
  registry.WriteString(u"s", u"text");
  registry.WriteExpandString(u"e", u"%TEMP%");
  registry.WriteInteger(u"i", -5);
  registry.WriteBool(u"b", true);
  registry.WriteFloat(u"f", 45292.75);
  registry.WriteCurrency(u"c", 12.3456);
  registry.WriteDateTime(u"dt", 45292.5);
  const uint8_t bytes[] = {1, 0xAB};
  registry.WriteBinaryData(u"bin", bytes);
  registry.WriteMULTISZString(u"m", {u"a", u"bc"});
  EXPECT_EQ(registry.ReadString(u"s"), u"text");
  EXPECT_EQ(registry.GetDataType(u"e"), RegistryValueType::kExpandString);
  EXPECT_EQ(registry.ReadInteger(u"i"), -5);
  EXPECT_TRUE(registry.ReadBool(u"b"));
  EXPECT_EQ(registry.ReadFloat(u"f"), 45292.75);
  EXPECT_EQ(registry.ReadCurrency(u"c"), 12.3456);
  EXPECT_EQ(registry.ReadDateTime(u"dt"), 45292.5);
  EXPECT_EQ(registry.GetDataAsString(u"bin", true), u"hex:01,AB");
  EXPECT_EQ(registry.ReadMULTISZString(u"m"), u"a\rbc\r");

  registry.RenameValue(u"q", u"q2");  // keeps its 64-bit type
  EXPECT_FALSE(registry.ValueExists(u"q"));
  EXPECT_EQ(registry.ReadInteger(u"q2"), 5);
  EXPECT_TRUE(registry.DeleteValue(u"s"));
  EXPECT_FALSE(registry.ValueExists(u"s"));

  // CreateKey makes both levels in a single call.
  registry.CreateKey(u"deep\\deeper");
  ASSERT_TRUE(registry.OpenKey(u"deep\\deeper", false));
  registry.WriteString(u"leaf", u"1");
  // The key is closed before MoveKey, which then takes full paths. MoveKey copies the whole tree,
  // deep\deeper included, and with Delete true removes the source.
  registry.CloseKey();
  registry.MoveKey(stored.KeyPath() + u"\\w", stored.KeyPath() + u"\\moved", /*Delete=*/true);
  EXPECT_FALSE(registry.KeyExists(stored.KeyPath() + u"\\w"));
  ASSERT_TRUE(registry.OpenKeyReadOnly(stored.KeyPath() + u"\\moved\\deep\\deeper"));
  EXPECT_EQ(registry.ReadString(u"leaf"), u"1");
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"\\" + stored.KeyPath() + u"\\moved"));  // from the root
  EXPECT_EQ(registry.ReadInteger(u"q2"), 5);
  RegistryKeyInfo info;
  // moved holds deep as its one subkey. Its nine values are the nine written plus the renamed q2,
  // less the deleted s.
  ASSERT_TRUE(registry.GetKeyInfo(info));
  EXPECT_EQ(info.num_sub_keys, 1u);
  EXPECT_EQ(info.num_values, 9u);
  registry.CloseKey();
  EXPECT_TRUE(registry.DeleteKey(stored.KeyPath() + u"\\moved"));  // with all its subkeys
  EXPECT_FALSE(registry.KeyExists(stored.KeyPath() + u"\\moved"));
}

}  // namespace
}  // namespace zvxpp
