/*
 * Tests IniFile end to end: parsing lines into sections and pairs, lookups that ignore case beyond
 * ASCII, loading marked and unmarked encodings, writes and deletes with the changed flag, typed
 * values in fixed formats, and saving to disk. A loaded document answers its first lookup straight
 * from the text and later ones from lines built from it, and two tests check that both paths
 * agree. Saves write a new file beside the target and rename it over, except hard-linked files,
 * which are written in place. A lock or a full disk leaves the old file untouched. The last test
 * checks IniSectionList's hash indexes against a plain scan.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>

#include "base/utf.h"
#include "platform/ini_file.h"
#include "support/fake_os.h"
#include "support/file_identity.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using Lines = std::vector<std::u16string>;

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// UTF-16LE with a byte-order mark, as the library saves.
std::vector<uint8_t> Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE" + StringToUtf16Le(text);
  return Bytes(bytes);
}

// Round-trips lines through SetStrings and GetStrings to show the document as IniFile keeps it.
Lines Parsed(const Lines& input) {
  IniFile ini;
  ini.SetStrings(input);
  Lines output;
  ini.GetStrings(output);
  return output;
}

// Loads the file into a fresh object and reads one value, with "<absent>" marking a missing key.
std::u16string Read(const std::u16string& path, std::u16string_view section, std::u16string_view key) {
  IniFile ini;
  ini.LoadFromFile(path);
  return ini.ReadString(section, key, u"<absent>");
}

std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IniParseTest, LinesAreTrimmedDroppedOrKept) {
  struct Case {
    const char* name;
    Lines input;
    Lines document;
  } cases[] = {
      {"orphan, padded section and pair, comment",
       {u"orphan", u"[ Main ]", u"  Key = Value  ", u"; comment", u""},
       {u"[Main]", u"Key=Value", u""}},
      {"line without = is kept, value keeps later =", {u"[S]", u"just text", u"a = b = c"}, {u"[S]", u"just text", u"a=b = c", u""}},
      {"empty name and value", {u"[S]", u" = ", u"k="}, {u"[S]", u"=", u"k=", u""}},
      {"two sections of one name both stay", {u"[A]", u"x=1", u"[a]", u"x=2"}, {u"[A]", u"x=1", u"", u"[a]", u"x=2", u""}},
      {"tabs and control characters trimmed", {u"\t[S]\t", u"\x01k\t=\tv\x1f"}, {u"[S]", u"k=v", u""}},
      {"lone brackets are lines", {u"[S]", u"[", u"]"}, {u"[S]", u"[", u"]", u""}},
      {"empty section name", {u"[]", u"k=v"}, {u"[]", u"k=v", u""}},
      {"comment inside a section", {u"[S]", u";k=v", u"k2=v2"}, {u"[S]", u"k2=v2", u""}},
      {"nothing but orphans", {u"a=1", u"b"}, {}},
  };
  // Section names and pairs lose the padding around their parts. Lines starting with ';' and lines
  // before the first section are dropped, lines without '=' stay, and each section is followed by
  // one empty line.
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.input), c.document) << c.name;
}

TEST(IniParseTest, FirstOfDuplicateSectionsAndKeysIsFound) {
  IniFile ini;
  ini.SetStrings({u"[A]", u"k=first", u"K=second", u"[a]", u"k=third", u"only=here"});
  // "a" finds "[A]" and "K" finds "k=first": both match in any case, and the first occurrence
  // wins.
  EXPECT_EQ(ini.ReadString(u"a", u"K", u""), u"first");
  // "only" lives in the second section named a, which lookups never reach.
  EXPECT_EQ(ini.ReadString(u"A", u"only", u"none"), u"none");
  EXPECT_TRUE(ini.ValueExists(u"A", u"k"));
  EXPECT_FALSE(ini.ValueExists(u"A", u"missing"));
  EXPECT_FALSE(ini.ValueExists(u"B", u"k"));
}

TEST(IniParseTest, NamesMatchInAnyCaseBeyondAscii) {
  IniFile ini;
  ini.SetStrings({u"[Größe]", u"Schlüssel=1", u"ÉTÉ=2"});
  EXPECT_FALSE(ini.SectionExists(u"GRÖSSE"));  // ß has no single upper-case letter
  // Upper-casing beyond ASCII matches "Größe" and "Schlüssel".
  EXPECT_EQ(ini.ReadString(u"GRÖßE", u"SCHLÜSSEL", u""), u"1");
  EXPECT_EQ(ini.ReadString(u"größe", u"été", u""), u"2");
}

TEST(IniLoadTest, EncodingsAndLineEnds) {
  TempDir dir;
  std::u16string path = dir.File("enc.ini");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::u16string value;
  } cases[] = {
      {"UTF-8 with mark", Bytes("\xEF\xBB\xBF[S]\r\nk=\xC3\xA9"), u"é"},
      {"UTF-16LE with mark", Utf16File(u"[S]\r\nk=é"), u"é"},
      {"UTF-16BE with mark", Bytes(std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0\xE9", 16)), u"é"},
      {"no mark, a byte that is no UTF-8", Bytes("[S]\nk=\xE9"), u"é"},
      {"no mark, UTF-8", Bytes("[S]\nk=\xC3\xA9"), testing::AnsiCodePageIsUtf8() ? u"é" : u"Ã©"},
      {"CR, LF and CR LF ends", Bytes("[S]\rj=1\nk=2\r\n\r\nm=3"), u"2"},
  };
  // Without a mark the bytes go through the ANSI code page. The UTF-8 pair reads "é" only where
  // that page is UTF-8, while the lone 0xE9 gives "é" either way. CR, LF and CR LF each end one
  // line.
  for (const auto& c : cases) {
    WriteFileBytes(dir.path() / "enc.ini", c.bytes);
    EXPECT_EQ(Read(path, u"S", u"k"), c.value) << c.name;
  }
  // "m=3" is read after a blank line and with no line end at all.
  EXPECT_EQ(Read(path, u"S", u"m"), u"3");
}

// A loaded document answers its first lookup from the text itself and
// later ones from the lines built from it: both must give the same answer.
struct Probe {
  std::u16string section, key;
};

// Each call uses a fresh object, so both ReadString and ValueExists make the first lookup of their
// document. They must agree, and absence gives no value.
std::optional<std::u16string> FirstLookup(std::span<const uint8_t> bytes, const Probe& probe) {
  IniFile ini;
  ini.LoadFromStream(bytes);
  std::u16string value = ini.ReadString(probe.section, probe.key, u"<absent>");
  IniFile again;
  again.LoadFromStream(bytes);
  bool exists = again.ValueExists(probe.section, probe.key);
  EXPECT_EQ(exists, value != u"<absent>") << "ValueExists disagrees with ReadString";
  return exists ? std::optional(value) : std::nullopt;
}

// Sections() builds the lines first, so both lookups here take the second path.
std::optional<std::u16string> BuiltLookup(std::span<const uint8_t> bytes, const Probe& probe) {
  IniFile ini;
  ini.LoadFromStream(bytes);
  ini.Sections();  // builds the lines
  if (!ini.ValueExists(probe.section, probe.key)) return std::nullopt;
  return ini.ReadString(probe.section, probe.key, u"<absent>");
}

TEST(IniLoadTest, FirstLookupReadsTheTextAsTheBuiltLinesDo) {
  // Mixes CR LF, CR and LF ends, tabs, comments, and padded, empty and duplicate sections in one
  // UTF-16 file.
  const std::vector<uint8_t> file = Utf16File(
      u"orphan=0\r\n; [S]\r\n[ S ]\r\n  k = 1 = 2 \r\nbare\r\n;k2=no\r\n\tk2\t=\r\n"
      u"[T]\r[s]\nk=dup\nonly=second\n[Größe]\nSCHLÜSSEL= ü \n[]\n=empty\n[x\n[ ]]\ny=1");
  struct Case {
    Probe probe;
    std::optional<std::u16string> value;
  } cases[] = {
      {{u"s", u"K"}, u"1 = 2"},            // padded names, value keeps later "="
      {{u"S", u"k2"}, u""},                // empty value exists
      {{u"S", u"bare"}, std::nullopt},     // a line without "=" has no name
      {{u"S", u"only"}, std::nullopt},     // only the first section of a name counts
      {{u"S", u"orphan"}, std::nullopt},   // lines before the first section are dropped
      {{u"T", u"k"}, std::nullopt},        // an empty section ends at the next header
      {{u"GRÖßE", u"schlüssel"}, u"ü"},    // case folding beyond ASCII
      {{u"", u""}, u"empty"},              // empty section and key names
      {{u"]", u"y"}, u"1"},                // "[ ]]" is section "]" ("[x" is a line)
      {{u"missing", u"k"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string label = Utf16ToUtf8(c.probe.section + u"/" + c.probe.key);
    EXPECT_EQ(FirstLookup(file, c.probe), c.value) << label;
    EXPECT_EQ(BuiltLookup(file, c.probe), c.value) << label;
  }
}

// The same over random documents of INI syntax pieces, in every encoding.
TEST(IniLoadTest, FirstLookupAgreesWithBuiltLinesOnRandomDocuments) {
  // A fixed seed makes any failing round repeatable.
  std::mt19937 random(11);
  const std::u16string pieces[] = {u"[", u"]", u"=", u";", u" ", u"\t", u"\r", u"\n", u"\r\n",
                                   u"a", u"A", u"b", u"é", u"É", u"[a]", u"[b]", u"a=1", u"b=2"};
  const std::u16string names[] = {u"", u"a", u"A", u"b", u"é", u"É", u"a=1", u" a"};
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    for (auto i = random() % 30; i > 0; --i) text += pieces[random() % std::size(pieces)];
    // The same text as UTF-16LE with a mark and as UTF-8 with a mark.
    std::vector<std::vector<uint8_t>> files = {Utf16File(text), Bytes("\xEF\xBB\xBF" + Utf16ToUtf8(text))};
    for (const auto& bytes : files) {
      for (int p = 0; p < 4; ++p) {
        Probe probe{names[random() % std::size(names)], names[random() % std::size(names)]};
        ASSERT_EQ(FirstLookup(bytes, probe), BuiltLookup(bytes, probe)) << "round " << round;
      }
    }
  }
}

// Loading marks an object changed whenever the old or the new document has a
// section, whether or not its lines have been built since.
TEST(IniLoadTest, ReloadsAndClearsMarkChangedOnlyWhenSectionsComeOrGo) {
  TempDir dir;
  WriteFileBytes(dir.path() / "s.ini", Utf16File(u"[S]\r\nk=1\r\n"));
  WriteFileBytes(dir.path() / "none.ini", Bytes("k=1\r\n; no section\r\n"));
  const std::u16string with_section = dir.File("s.ini");
  const std::u16string without = dir.File("none.ini");
  struct Case {
    const char* name;
    std::u16string opened;
    std::function<void(IniFile&)> then;
    bool changed;
  } cases[] = {
      {"nothing", with_section, [](IniFile&) {}, false},
      {"one lookup", with_section, [](IniFile& ini) { ini.ReadString(u"S", u"k", u""); }, false},
      {"lines built", with_section, [](IniFile& ini) { ini.Sections(); }, false},
      {"reload", with_section, [&](IniFile& ini) { ini.LoadFromFile(with_section); }, true},
      {"load of no sections", with_section, [&](IniFile& ini) { ini.LoadFromFile(without); }, true},
      {"clear", with_section, [](IniFile& ini) { ini.Clear(); }, true},
      {"no sections reloaded", without, [&](IniFile& ini) { ini.LoadFromFile(without); }, false},
      {"no sections cleared", without, [](IniFile& ini) { ini.Clear(); }, false},
      {"sections loaded", without, [&](IniFile& ini) { ini.LoadFromFile(with_section); }, true},
  };
  for (const auto& c : cases) {
    IniFile ini(c.opened);
    c.then(ini);
    EXPECT_EQ(ini.IniChanged(), c.changed) << c.name;
    // Clearing the flag keeps the destructor from saving. A save would rewrite s.ini or none.ini
    // and change what later cases open.
    ini.SetIniChanged(false);
  }
  // A write after a lookup keeps everything the file held.
  {
    IniFile ini(with_section);
    // This lookup is the object's first, answered straight from the file's text.
    EXPECT_EQ(ini.ReadString(u"s", u"K", u""), u"1");
    ini.WriteString(u"T", u"j", u"2");
  }
  // Saved at destruction: the write left [S] and k=1 in place and added [T] after them, each
  // section ending in a blank line.
  EXPECT_EQ(ReadFileBytes(dir.path() / "s.ini"), Utf16File(u"[S]\r\nk=1\r\n\r\n[T]\r\nj=2\r\n\r\n"));
}

TEST(IniSaveTest, Utf16WithMarkAndCrLfAndBlankLineAfterEachSection) {
  TempDir dir;
  IniFile ini;
  ini.SetStrings({u"[A]", u"k=v", u"[B]"});
  ini.SaveToFile(dir.File("out.ini"));
  EXPECT_EQ(ini.last_load_save_error_, 0u);
  // UTF-16LE with a mark, CR LF ends and a blank line after every section.
  EXPECT_EQ(ReadFileBytes(dir.path() / "out.ini"), Utf16File(u"[A]\r\nk=v\r\n\r\n[B]\r\n\r\n"));
  ini.Clear();
  std::vector<uint8_t> stream = {1, 2, 3};
  // After Clear, the stream's old bytes {1, 2, 3} are replaced by the mark alone.
  ini.SaveToStream(stream);
  EXPECT_EQ(stream, Bytes("\xFF\xFE"));
}

TEST(IniWriteTest, ReplacesTheFirstLineOfTheKeyInAnyCase) {
  IniFile ini;
  ini.SetStrings({u"[S]", u"Key=1", u"other=2", u"key=3"});
  ini.WriteString(u"s", u"KEY", u"4");
  Lines lines;
  ini.GetStrings(lines);
  // The first line of the key is replaced in the caller's spelling, "KEY=4", while the later
  // "key=3" stays.
  EXPECT_EQ(lines, (Lines{u"[S]", u"KEY=4", u"other=2", u"key=3", u""}));
}

TEST(IniWriteTest, AllowSameIdentAppends) {
  IniFile ini;
  // With this set, each write appends a line instead of replacing one, and reads still find the
  // first.
  ini.allow_same_ident_ = true;
  ini.WriteString(u"S", u"K", u"1");
  ini.WriteString(u"S", u"K", u"2");
  Lines lines;
  ini.GetStrings(lines);
  EXPECT_EQ(lines, (Lines{u"[S]", u"K=1", u"K=2", u""}));
  EXPECT_EQ(ini.ReadString(u"S", u"K", u""), u"1");
}

TEST(IniWriteTest, SectionCacheFollowsChangesOfTheSectionList) {
  IniFile ini;
  ini.WriteString(u"A", u"k", u"1");
  ini.WriteString(u"a", u"j", u"2");  // the same section, found in any case
  // Clear drops the sections, so any cached section index must go with them.
  ini.Clear();
  ini.WriteString(u"A", u"k", u"3");  // the cached index is gone with the sections
  // SetStrings replaces the sections and puts [A] second, so the write must go there; the earlier
  // k=3 is gone.
  ini.SetStrings({u"[B]", u"x=1", u"[A]"});
  ini.WriteString(u"A", u"k", u"4");
  Lines lines;
  ini.GetStrings(lines);
  EXPECT_EQ(lines, (Lines{u"[B]", u"x=1", u"", u"[A]", u"k=4", u""}));
}

// A write lands where reads look: in the first of two sections of one name,
// whether the document came from a file or from lines.
TEST(IniWriteTest, DuplicateSectionsTakeWritesInTheFirst) {
  TempDir dir;
  std::u16string path = dir.File("dup.ini");
  WriteFileBytes(dir.path() / "dup.ini", Utf16File(u"[S]\r\na=1\r\n[T]\r\n[S]\r\nb=2\r\n"));
  {
    IniFile ini(path);
    ini.WriteString(u"S", u"mark", u"1");
    EXPECT_EQ(ini.ReadString(u"S", u"mark", u""), u"1");
  }
  // mark=1 follows a=1 in the first [S], while the second [S] keeps only b=2.
  EXPECT_EQ(ReadFileBytes(dir.path() / "dup.ini"),
            Utf16File(u"[S]\r\na=1\r\nmark=1\r\n\r\n[T]\r\n\r\n[S]\r\nb=2\r\n\r\n"));

  IniFile lines;
  lines.SetStrings({u"[S]", u"[S]"});
  lines.WriteString(u"S", u"k", u"1");
  EXPECT_TRUE(lines.ValueExists(u"S", u"k"));
}

TEST(IniWriteTest, EveryWriteAndDeleteMarksChanged) {
  TempDir dir;
  WriteFileBytes(dir.path() / "c.ini", Utf16File(u"[S]\r\nk=1\r\n"));
  IniFile ini(dir.File("c.ini"));
  EXPECT_FALSE(ini.IniChanged());
  ini.DeleteKey(u"S", u"missing");
  ini.DeleteKey(u"T", u"k");
  // Deleting a missing key, or from a missing section, marks nothing.
  EXPECT_FALSE(ini.IniChanged());
  ini.WriteString(u"S", u"k", u"1");  // the same value
  EXPECT_TRUE(ini.IniChanged());
  // UpdateFile saves and clears the flag.
  ini.UpdateFile();
  EXPECT_FALSE(ini.IniChanged());
  ini.DeleteKey(u"s", u"K");
  EXPECT_TRUE(ini.IniChanged());
  EXPECT_FALSE(ini.ValueExists(u"S", u"k"));
}

TEST(IniWriteTest, NamesThatWouldBreakTheLinesAreNotWritten) {
  IniFile ini;
  // Each section, key or value holds a CR or LF that would split the lines. So each write is
  // dropped whole and nothing is marked.
  ini.WriteString(u"S]\r\n[T", u"k", u"1");
  ini.WriteString(u"S", u"k\n", u"1");
  ini.WriteString(u"S", u"k", u"1\r[T]");
  EXPECT_FALSE(ini.IniChanged());
  Lines lines;
  ini.GetStrings(lines);
  EXPECT_TRUE(lines.empty());
}

TEST(IniWriteTest, NamesOfAnyOtherContentRoundTrip) {
  TempDir dir;
  std::u16string path = dir.File("any.ini");
  const std::u16string long_name(100000, u'x');
  const std::pair<std::u16string, std::u16string> names[] = {
      {u"", u""}, {u"..", u"..\\..\\x"}, {u"<>:\"|?*", u"a/b\\c"}, {long_name, long_name}, {u"😀", u"\x7f"},
  };
  {
    IniFile ini(path);
    // Names with path characters, dots, an emoji, a control character or 100000 characters come
    // back as written. Each value takes the key's first three characters.
    for (const auto& [section, key] : names) ini.WriteString(section, key, u"v" + key.substr(0, 3));
  }
  for (const auto& [section, key] : names) {
    EXPECT_EQ(Read(path, section, key), u"v" + key.substr(0, 3)) << Utf16ToUtf8(section.substr(0, 8));
  }
}

TEST(IniTypedTest, FixedFormatsIndependentOfLocale) {
  IniFile ini;
  struct Written {
    void (*write)(IniFile&);
    std::u16string text;
  } writes[] = {
      {[](IniFile& f) { f.WriteDateTime(u"S", u"k", 45292.75); }, u"01/01/2024 18:00:00:000"},
      {[](IniFile& f) { f.WriteDateTime(u"S", u"k", 45292.0 + 1.0 / 86400000 * 7); }, u"01/01/2024 00:00:00:007"},
      {[](IniFile& f) { f.WriteDateTime(u"S", u"k", -1.25); }, u"12/29/1899 06:00:00:000"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", 0.1); }, u"0.1"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", 45292.75); }, u"45292.75"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", 1.0 / 3); }, u"0.333333333333333"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", -2e15); }, u"-2E15"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", 123456789012345.0); }, u"123456789012345"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", 1.5e-10); }, u"1.5E-10"},
      {[](IniFile& f) { f.WriteFloat(u"S", u"k", 0.0001); }, u"0.0001"},
      {[](IniFile& f) { f.WriteDateTimeAsInt(u"S", u"k", 44500.0); }, u"4676348847012708352"},
      {[](IniFile& f) { f.WriteDateTimeAsInt(u"S", u"k", -0.5); }, u"-4620693217682128896"},
      {[](IniFile& f) { f.WriteBool(u"S", u"k", true); }, u"1"},
      {[](IniFile& f) { f.WriteBool(u"S", u"k", false); }, u"0"},
      {[](IniFile& f) { f.WriteInteger(u"S", u"k", -7); }, u"-7"},
  };
  for (const auto& w : writes) {
    w.write(ini);
    EXPECT_EQ(ini.ReadString(u"S", u"k", u""), w.text);
  }
  ini.WriteString(u"S", u"k", u"unchanged");
  // NaN and 1e9 are not written as a date time, so the earlier value stays.
  ini.WriteDateTime(u"S", u"k", std::nan(""));
  ini.WriteDateTime(u"S", u"k", 1e9);
  EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"unchanged");
}

TEST(IniTypedTest, ReadersFallBackToTheDefault) {
  IniFile ini;
  struct Case {
    std::u16string text;
    double date_time, float_value, from_int;
  } cases[] = {
      {u"01/01/2024 18:00:00:000", 45292.75, -1, -1},
      {u"1/1/2024 6:00 PM", 45292.75, -1, -1},
      {u"01/01/2024", 45292, -1, -1},
      {u"02/30/2024 10:00:00", -1, -1, -1},
      {u"3,5", -1, 3.5, -1},
      {u" 1.5e3 ", -1, 1500, -1},
      {u"4676348847012708352", -1, 4676348847012708352.0, 44500.0},
      {u"99999999999999999999", -1, 1e20, -1},
      {u"12:00:00", 0.5, -1, -1},
      {u"abc", -1, -1, -1},
      {u"", -1, -1, -1},
  };
  // Dates read in the written form, with AM or PM, or without a time. A day missing from its month
  // gives the default, and a time alone is a day fraction, 12:00:00 being 0.5. ReadFloat takes a
  // comma, padding and exponents but no dates. Only the integer text is a date time for
  // ReadDateTimeFromInt.
  for (const auto& c : cases) {
    ini.WriteString(u"S", u"k", c.text);
    std::string name = Utf16ToUtf8(c.text);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(u"S", u"k", -1), c.date_time) << name;
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"S", u"k", -1), c.float_value) << name;
    EXPECT_DOUBLE_EQ(ini.ReadDateTimeFromInt(u"S", u"k", -1), c.from_int) << name;
  }
  ini.WriteString(u"S", u"i", u"0x1F");
  // ReadInteger accepts hex, so 0x1F is 31, while the trailing letter of "12a" gives the default.
  EXPECT_EQ(ini.ReadInteger(u"S", u"i", 0), 31);
  ini.WriteString(u"S", u"i", u"12a");
  EXPECT_EQ(ini.ReadInteger(u"S", u"i", 5), 5);
  EXPECT_TRUE(ini.ReadBool(u"S", u"missing", true));
}

TEST(IniFileTest, NewObjectCreatesFoldersAndAnEmptyFile) {
  TempDir dir;
  struct Case {
    const char* file;
    std::optional<TextEncoding> encoding;
    std::vector<uint8_t> content;
  } cases[] = {
      {"a/b/c/plain.ini", std::nullopt, {}},
      {"a/b/c/utf8.ini", TextEncoding::kUtf8, {0xEF, 0xBB, 0xBF}},
      {"d/utf16.ini", TextEncoding::kUtf16Le, {0xFF, 0xFE}},
      {"ansi.ini", TextEncoding::kAnsi, {}},
  };
  // The constructor creates missing folders and the file, and the encoding sets its opening bytes.
  // Nothing is written for none or ANSI, EF BB BF for UTF-8 and FF FE for UTF-16LE.
  for (const auto& c : cases) {
    {
      IniFile ini(dir.File(c.file), c.encoding);
      EXPECT_EQ(ini.last_load_save_error_, 0u) << c.file;
    }
    ASSERT_TRUE(fs::exists(dir.path() / c.file)) << c.file;
    EXPECT_EQ(ReadFileBytes(dir.path() / c.file), c.content) << c.file;
  }
}

TEST(IniFileTest, SavedAtDestructionOnlyWhenChanged) {
  TempDir dir;
  // ANSI bytes with a comment: any rewrite would show.
  const auto original = Bytes("; keep me\r\n[S]\r\nk = 1\r\n");
  WriteFileBytes(dir.path() / "m.ini", original);
  std::u16string path = dir.File("m.ini");
  { IniFile ini(path); }
  EXPECT_EQ(ReadFileBytes(dir.path() / "m.ini"), original);
  {
    IniFile ini(path);
    ini.LoadFromFile(path);  // rebuilding the sections counts as a change
  }
  // The rewrite drops the comment and padding and stores the file as UTF-16LE.
  EXPECT_EQ(ReadFileBytes(dir.path() / "m.ini"), Utf16File(u"[S]\r\nk=1\r\n\r\n"));
}

TEST(IniFileTest, LockedFileIsNeverOverwritten) {
  TempDir dir;
  std::u16string path = dir.File("locked.ini");
  const auto original = Utf16File(u"[S]\r\nk=1\r\n\r\n[Other]\r\nmark=1\r\n\r\n");
  WriteFileBytes(dir.path() / "locked.ini", original);
  // Held in an optional so the hold can be released inside the object's scope, before its
  // destructor runs.
  std::optional<testing::ExclusiveFileHold> hold(std::in_place, path);
  ASSERT_TRUE(hold->held());
  {
    IniFile ini(path);
    // The constructor reports the lock through last_load_save_error_.
    EXPECT_EQ(ini.last_load_save_error_, os::kErrorSharingViolation);
    ini.WriteString(u"S", u"k", u"2");
    ini.SaveToFile(path);  // an explicit save while locked fails
    EXPECT_NE(ini.last_load_save_error_, 0u);
    hold.reset();  // unlocked before the object goes
  }
  // The pending write is never saved over the file, not even at destruction after the lock is
  // gone, and no other file is left beside it.
  EXPECT_EQ(ReadFileBytes(dir.path() / "locked.ini"), original);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"locked.ini"});
}

TEST(IniFileTest, ReadOnlyAndHiddenFilesAreSavedAndKeepTheirAttributes) {
  TempDir dir;
  auto& os = os::Files();
  std::u16string path = dir.File(".hidden.ini");
  WriteFileBytes(dir.path() / ".hidden.ini", Utf16File(u"[S]\r\nk=1\r\n"));
  constexpr uint32_t kReadOnlyHidden = os::kFileAttributeReadOnly | os::kFileAttributeHidden;
  ASSERT_TRUE(os.ChangeFileAttributes(path, os.FileAttributes(path) | kReadOnlyHidden));
  {
    IniFile ini(path);
    // The save at destruction must succeed despite the read-only attribute.
    ini.WriteString(u"S", u"k", u"2");
  }
  // Both attributes survive the save.
  EXPECT_EQ(os.FileAttributes(path) & kReadOnlyHidden, kReadOnlyHidden);
  EXPECT_EQ(Read(path, u"S", u"k"), u"2");
  // Clears read-only and hidden again before the folder is cleaned up.
  os.ChangeFileAttributes(path, os::kFileAttributeArchive);
}

TEST(IniFileTest, SaveWritesBesideAndReplacesLeavingNothingElse) {
  TempDir dir;
  std::u16string path = dir.File("r.ini");
  WriteFileBytes(dir.path() / "r.ini", Utf16File(u"[S]\r\nk=0\r\n\r\n"));
  testing::ScopedFakeOs fake;
  using Step = os::FileService::SaveStep;
  std::vector<Step> steps;
  fake.save_step_hook = [&](Step step) {
    steps.push_back(step);
    // The checks run only at the sync step, before the rename.
    if (step != Step::kSync) return;
    // The whole new content waits beside the untouched file.
    auto entries = FolderEntries(dir.path());
    // Only the target and one new file exist, and sorted, the new one comes after "r.ini".
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir.path() / "r.ini"), Utf16File(u"[S]\r\nk=0\r\n\r\n"));
    EXPECT_EQ(ReadFileBytes(dir.path() / entries[1]), Utf16File(u"[S]\r\nk=1\r\n\r\n"));
  };
  {
    IniFile ini(path);
    ini.WriteString(u"S", u"k", u"1");
  }
  // Create, reserve, write and sync the new file, then rename it over the target and sync the
  // folder.
  EXPECT_EQ(steps, (std::vector<Step>{Step::kCreate, Step::kReserve, Step::kWrite, Step::kSync, Step::kRename,
                                      Step::kFolderSync}));
  EXPECT_EQ(Read(path, u"S", u"k"), u"1");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"r.ini"});
}

// The new content takes the place of the old file without taking away what
// the file was given beside its content (owner, group, mode, access list).
TEST(IniFileTest, ReplacedFileKeepsItsIdentity) {
  TempDir dir;
  std::u16string path = dir.File("id.ini");
  WriteFileBytes(dir.path() / "id.ini", Utf16File(u"[S]\r\nk=1\r\n"));
  // Skipped where the platform cannot give the file a foreign identity.
  if (!testing::GiveForeignIdentity(path)) GTEST_SKIP() << "cannot give a file another identity here";
  std::string identity = testing::IdentityOf(path);
  ASSERT_FALSE(identity.empty());
  {
    IniFile ini(path);
    ini.WriteString(u"S", u"k", u"2");
    // An explicit save, so its error can be checked before destruction.
    ini.UpdateFile();
    EXPECT_EQ(ini.last_load_save_error_, 0u);
  }
  EXPECT_EQ(Read(path, u"S", u"k"), u"2");
  EXPECT_EQ(testing::IdentityOf(path), identity);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"id.ini"});
}

// A file with a second name cannot be replaced without cutting it from that
// name: it is written in place, both names keep showing the new content.
TEST(IniFileTest, HardLinkedFileIsWrittenInPlace) {
  TempDir dir;
  std::u16string path = dir.File("p.ini");
  // The old content is longer than the new, so an in-place write must also cut the file's tail.
  WriteFileBytes(dir.path() / "p.ini", Utf16File(u"[S]\r\nk=1\r\nlonger=than the new content\r\n\r\n"));
  std::error_code error;
  fs::create_hard_link(dir.path() / "p.ini", dir.path() / "q.ini", error);
  if (error) GTEST_SKIP() << "no hard links here";
  {
    IniFile ini(path);
    ini.DeleteKey(u"S", u"longer");
    ini.WriteString(u"S", u"k", u"2");
    ini.UpdateFile();
    EXPECT_EQ(ini.last_load_save_error_, 0u);
  }
  // q.ini shows exactly the new content, with nothing left of the longer old end.
  EXPECT_EQ(ReadFileBytes(dir.path() / "q.ini"), Utf16File(u"[S]\r\nk=2\r\n\r\n"));
  // Both names still refer to one file.
  EXPECT_TRUE(fs::equivalent(dir.path() / "p.ini", dir.path() / "q.ini"));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"p.ini", "q.ini"}));
}

TEST(IniFileTest, SaveThatRunsOutOfSpaceLeavesTheFileWhole) {
  TempDir dir;
  std::u16string path = dir.File("full.ini");
  const auto original = Utf16File(u"[S]\r\nk=1\r\n\r\n[Other]\r\nmark=1\r\n\r\n");
  WriteFileBytes(dir.path() / "full.ini", original);
  testing::ScopedFakeOs fake;
  // Every whole-file save fails with a full disk.
  fake.save_whole_file_hook = [&](const std::u16string&, std::span<const uint8_t>) -> std::optional<os::Status> {
    return os::kErrorDiskFull;
  };
  IniFile ini(path);
  ini.WriteString(u"S", u"k", u"2");
  ini.UpdateFile();
  EXPECT_EQ(ini.last_load_save_error_, os::kErrorDiskFull);
  // The document stays marked changed, so a later UpdateFile can still save it.
  EXPECT_TRUE(ini.IniChanged());
  EXPECT_EQ(ReadFileBytes(dir.path() / "full.ini"), original);
}

TEST(IniFileTest, FolderThatCannotBeCreatedMakesAnUnusableEntry) {
  TempDir dir;
  WriteFileBytes(dir.path() / "file", Bytes("x"));
  {
    // A folder cannot be made below a file.
    IniFile ini(dir.File("file/sub/x.ini"));  // a folder below a file
    EXPECT_NE(ini.last_load_save_error_, 0u);
    ini.WriteString(u"S", u"k", u"1");
    // The object still works in memory.
    EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"1");
  }
  // No folder was created, either at construction or at destruction.
  EXPECT_FALSE(fs::exists(dir.path() / "file" / "sub"));

  testing::ScopedFakeOs fake;
  int attempts = 0;
  fake.create_directory_hook = [&](const std::u16string&) -> std::optional<os::Status> {
    ++attempts;
    return os::kErrorAccessDenied;
  };
  EXPECT_FALSE(ForceDirectoriesSafe(dir.File("never")));
  // With every folder creation refused, ForceDirectoriesSafe tries 101 times before giving up.
  EXPECT_EQ(attempts, 101);
  IniFile ini;
  ini.WriteString(u"S", u"k", u"1");
  ini.SaveToFile(dir.File("never/x.ini"));
  // The save reports the refusal as its error.
  EXPECT_EQ(ini.last_load_save_error_, os::kErrorAccessDenied);
}

TEST(IniFileTest, RenameChoosesTheFileOfLaterSaves) {
  TempDir dir;
  IniFile ini;
  ini.WriteString(u"S", u"k", u"1");
  ini.UpdateFile();  // no file yet: nothing happens
  EXPECT_TRUE(ini.IniChanged());
  // Rename picks the file of later saves, here in a folder that does not exist yet.
  ini.Rename(dir.File("sub/named.ini"), /*Reload=*/true);
  ini.UpdateFile();
  EXPECT_FALSE(ini.IniChanged());
  // The save created the folder and the file.
  EXPECT_EQ(Read(dir.File("sub/named.ini"), u"S", u"k"), u"1");
}

// The hash indexes against a plain scan, over random edits.
TEST(IniHashedStringListTest, IndexesAgreeWithAScanThroughEveryEdit) {
  std::mt19937 random(7);
  const std::u16string keys[] = {u"a", u"A", u"b", u"é", u"É", u""};
  // One line in four has no '=', and the rest get a value.
  auto random_line = [&] {
    std::u16string line = keys[random() % std::size(keys)];
    if (random() % 4 != 0) line += u"=" + keys[random() % std::size(keys)];
    return line;
  };
  auto fold = [](std::u16string_view text) { return os::System().UpperCase(text); };
  // IndexOf compares whole lines, and IndexOfName compares only the part before the first '=',
  // skipping lines without one. Both return the first match or -1.
  auto scan = [&](const IniSectionList& list, std::u16string_view wanted, bool by_name) {
    for (int32_t i = 0; i < list.Count(); ++i) {
      std::u16string_view line = list.Strings(i);
      size_t equals = line.find(u'=');
      if (by_name && equals == line.npos) continue;
      if (fold(by_name ? line.substr(0, equals) : line) == fold(wanted)) return i;
    }
    return -1;
  };
  IniSectionList list;
  for (int step = 0; step < 4000; ++step) {
    // Appends, puts, occasional deletes and clears above 40 lines keep the list small and
    // changing.
    switch (random() % 8) {
      case 0: list.AddStr(random_line()); break;
      case 1:
      case 2: list.Add(random_line()); break;
      case 3:
      case 4:
        if (list.Count() > 0) list.Put(static_cast<int32_t>(random() % list.Count()), random_line());
        break;
      case 5:
        if (list.Count() > 0 && random() % 3 == 0) list.Delete(static_cast<int32_t>(random() % list.Count()));
        break;
      default:
        if (list.Count() > 40) list.Clear();
        break;
    }
    std::u16string wanted = random_line();
    // The name part is the text before the first '=', or all of it.
    std::u16string name = wanted.substr(0, wanted.find(u'='));
    // Both indexes must match the scan after every edit.
    ASSERT_EQ(list.IndexOf(wanted), scan(list, wanted, false)) << "step " << step;
    ASSERT_EQ(list.IndexOfName(name), scan(list, name, true)) << "step " << step;
  }
}

}  // namespace
}  // namespace zvxpp
