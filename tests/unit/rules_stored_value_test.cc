/*
 * Tests the stored-value audience rules (CheckPopFlag, CheckDays, CheckPID, CheckLimitTotalNum,
 * IsShowTipNeed) and SecondsSince against INI files in a temporary folder, a test registry key and
 * a fake clock fixed at day 45292.5. Each ListCase is a list of entry texts with flags, an
 * expected answer and log lines. Run builds a fresh RuleEngine, replaces "$D" with the folder,
 * calls the rule and checks the answer. It then checks that the expected lines appear in order
 * among those logged after a mark taken just before the call. Lines are compared whole, engine
 * prefixes included, so Pm and Hd also check which engine wrote each line.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/utf.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/rule_report.h"
#include "engine/rules/stored_value_rules.h"
#include "platform/ini_file.h"
#include "rules_fixture.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

using testing::HostFields;
using testing::LinesSince;
using testing::LogCapture;
using testing::RuleEngine;
using Lines = std::vector<std::u16string>;

// The prefixes each engine puts on its log lines; they are the same texts LinesSince strips.
constexpr std::u16string_view kPm = u"[(PM)ZVXPP.dll] --- ";
constexpr std::u16string_view kHd = u"[ZVXPP.dll] --- ";

// Builds an expected line as it is logged unstripped, since Run compares with prefixes kept.
std::u16string Pm(std::u16string_view line) { return std::u16string(kPm) + std::u16string(line); }
std::u16string Hd(std::u16string_view line) { return std::u16string(kHd) + std::u16string(line); }

// `text` with "$D" replaced by the test folder.
std::u16string InDir(const testing::TempDir& dir, std::u16string_view text) {
  // File("x") is the path of a one-character name in the folder, so cutting one character leaves
  // the folder path up to the separator File puts before the name.
  std::u16string folder = dir.File("x");
  folder.resize(folder.size() - 1);  // keeps the separator
  std::u16string out(text);
  // The search resumes after the inserted folder, so a "$D" inside the folder path is never
  // replaced again and the loop always ends.
  for (size_t at = out.find(u"$D"); at != std::u16string::npos; at = out.find(u"$D", at)) {
    out.replace(at, 2, folder);
    at += folder.size();
  }
  return out;
}

// True when `expected` appear in `lines` in this order (others may come between).
::testing::AssertionResult InOrder(const Lines& lines, const Lines& expected) {
  // Greedy subsequence match: each expected line is matched by the first later line equal to it,
  // and an empty `expected` always succeeds.
  size_t next = 0;
  for (const auto& line : lines) {
    if (next < expected.size() && line == expected[next]) ++next;
  }
  if (next == expected.size()) return ::testing::AssertionSuccess();
  std::string text;
  for (const auto& line : lines) text += "\n  " + Utf16ToUtf8(line);
  // expected[next] is the first line that found no match; every captured line is listed after it
  // to show what was logged.
  return ::testing::AssertionFailure() << "missing \"" << Utf16ToUtf8(expected[next]) << "\" in:" << text;
}

// A rule run over a list: its entries ("$D" is the test folder), the
// answer, and lines that must appear in this order ("$D" replaced too).
struct ListCase {
  // Label passed to SCOPED_TRACE so a failure names its case.
  const char* what;
  // Entry text and the flag stored with it; the text may hold "$D".
  std::vector<std::pair<std::u16string, uint32_t>> entries;
  // The boolean the rule must return for the whole list.
  bool pass;
  // Must appear in this order, with other lines allowed between; an empty list checks nothing.
  Lines lines;
};

class StoredValueTest : public ::testing::Test {
 protected:
  // The clock lives on the log capture's fake OS, and RuleEngine's default `days` of 45292 is the
  // same day, so stored dates and the rule context agree.
  StoredValueTest() { log_.os().now = os::LocalDateTime{2024, 1, 1, 12, 0, 0, 0}; }  // day 45292.5

  // Each call adds one key, so repeated calls on one file build a section with several keys.
  void Write(const char* file, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    IniFile(dir_.File(file)).WriteString(section, key, value);
  }

  template <class Rule>
  void Run(EngineKind kind, const ListCase& c, Rule rule, const HostFields& host = {}) {
    SCOPED_TRACE(c.what);
    RuleEngine engine(kind, host);
    // Only the HD engine gets a product word; the PM engine leaves `*` in a section name as
    // written.
    engine.ctx().product_word = kind == EngineKind::kHd ? GetProductCode(host.product) : u"";
    IndexedBlockList list;
    for (const auto& [text, flag] : c.entries) list.push_back(testing::Entry(InDir(dir_, text), flag));
    // The mark is taken after the engine is built, so only lines written by the rule call are
    // checked.
    const size_t mark = log_.Lines().size();
    EXPECT_EQ(rule(engine.ctx(), list), c.pass);
    Lines expected;
    for (const auto& line : c.lines) expected.push_back(InDir(dir_, line));
    // The false argument keeps engine prefixes, so Pm and Hd lines in `expected` must match
    // exactly.
    EXPECT_TRUE(InOrder(LinesSince(log_, mark, false), expected));
  }

  LogCapture log_;
  testing::TempDir dir_;
};

// CheckPopFlag also takes a third argument (see EveryEntryVerdictReachesAnObserver), so these
// lambdas fix the two-argument call form that Run's template expects.
auto pop_flag = [](const RuleContext& ctx, const IndexedBlockList& list) { return CheckPopFlag(ctx, list); };
auto days = [](const RuleContext& ctx, const IndexedBlockList& list) { return CheckDays(ctx, list); };
auto pid = [](const RuleContext& ctx, const IndexedBlockList& list) { return CheckPID(ctx, list); };
auto limit = [](const RuleContext& ctx, const IndexedBlockList& list) { return CheckLimitTotalNum(ctx, list); };

// Entries of three fields, file;section;key with an optional =text. The low byte of the flag is
// the code: 1 means the key must be present and 0 means it must be absent. A stored text other
// than the expected one counts as absent, and section, key and text match in any case.
TEST_F(StoredValueTest, FlagListPresenceAndEquality) {
  Write("f.ini", u"S", u"k", u"Yes");
  Write("f.ini", u"S", u"one", u"11");
  Write("f.ini", u"S_vor", u"k", u"1");
  // A folder and a file of non-text bytes both stand where an INI file is expected, to show each
  // reads as holding no key.
  std::filesystem::create_directory(dir_.path() / "folder.ini");
  testing::WriteFileBytes(dir_.path() / "binary.ini", {0x00, 0xFF, 0xFE, 0x5B, 0x00, 0x0D, 0x0A, 0x80, 0x3D});
  const ListCase cases[] = {
      {"missing file, must be absent", {{u"$D\\none.ini;S;k", 0}}, true, {}},
      {"missing file, must be present", {{u"$D\\none.ini;S;k", 1}}, false, {Pm(u"False Flag1_1: $D\\none.ini;S;k")}},
      {"key present", {{u"$D\\f.ini;S;k", 1}}, true, {}},
      {"key present but must be absent", {{u"$D\\f.ini;S;k", 0}}, false, {Pm(u"False Flag1_0: $D\\f.ini;S;k")}},
      {"expected text in any case", {{u"$D\\f.ini;s;K=YES", 1}}, true, {}},
      {"another text counts as absent", {{u"$D\\f.ini;S;one=1", 0}}, true, {}},
      {"an empty expected text tests the key", {{u"$D\\f.ini;S;k=", 1}}, true, {}},
      {"a fourth field is ignored", {{u"$D\\f.ini;S;k;99", 1}}, true, {}},
      {"codes other than 0 and 1 are false", {{u"$D\\f.ini;S;k", 2}}, false, {Pm(u"False Flag1_2: $D\\f.ini;S;k")}},
      {"only the low byte is the code", {{u"$D\\f.ini;S;k", 0x101}}, true, {}},
      {"a binary file holds no such key", {{u"$D\\binary.ini;S;k", 0}}, true, {}},
      {"a folder reads as an empty file", {{u"$D\\folder.ini;S;k", 0}}, true, {}},
      {"the PM engine leaves * alone", {{u"$D\\f.ini;S_*;k", 0}}, true, {}},
  };
  for (const auto& c : cases) Run(EngineKind::kPm, c, pop_flag);
  // The HD engine reads S_* as S_vor for product 1 and as written for product 6.
  Run(EngineKind::kHd, {"product word", {{u"$D\\f.ini;S_*;K", 1}}, true, {}}, pop_flag, {.product = 1});
  Run(EngineKind::kHd, {"no product word", {{u"$D\\f.ini;S_*;K", 1}}, false, {Hd(u"False Flag1_1: $D\\f.ini;S_*;K")}},
      pop_flag, {.product = 6});
}

// With five or more fields the stored value is a number compared to inclusive bounds given in
// either order, and fields after the fifth are ignored. Example: " 7 " against "x;9" reads the bad
// bound as 0, so the range is 0..9 and 7 is inside.
TEST_F(StoredValueTest, FlagListRanges) {
  // Spaces around the stored number are allowed.
  Write("r.ini", u"S", u"seven", u" 7 ");
  Write("r.ini", u"S", u"minus", u"-1");
  Write("r.ini", u"S", u"word", u"abc");
  // Too large for 32 bits, so it reads as no number.
  Write("r.ini", u"S", u"huge", u"99999999999");
  const ListCase cases[] = {
      {"inside", {{u"$D\\r.ini;S;seven;5;10", 1}}, true, {}},
      {"bounds are swapped", {{u"$D\\r.ini;S;seven; 10 ;5", 1}}, true, {}},
      {"bounds are inclusive", {{u"$D\\r.ini;S;seven;7;7", 1}}, true, {}},
      {"outside", {{u"$D\\r.ini;S;seven;8;9", 0}}, true, {}},
      {"outside but must be inside",
       {{u"$D\\r.ini;S;seven;8;9;x", 1}},
       false,
       {Pm(u"False Flag1_1: $D\\r.ini;S;seven;8;9;x")}},
      {"a bound that is no number is 0", {{u"$D\\r.ini;S;seven;x;9", 1}}, true, {}},
      {"-1 is a number like any other", {{u"$D\\r.ini;S;minus;-5;0", 1}}, true, {}},
      {"-1 outside the range", {{u"$D\\r.ini;S;minus;0;5", 0}}, true, {}},
      {"nothing stored, must be inside",
       {{u"$D\\r.ini;S;none;0;5", 1}},
       false,
       {Pm(u"False Flag1_1: $D\\r.ini;S;none;0;5")}},
      {"nothing stored, must be outside",
       {{u"$D\\r.ini;S;none;0;5", 0}},
       false,
       {Pm(u"False Flag1_0: $D\\r.ini;S;none;0;5")}},
      {"no number stored", {{u"$D\\r.ini;S;word;0;5", 0}}, false, {}},
      {"a number past 32 bits is no number", {{u"$D\\r.ini;S;huge;0;5", 0}}, false, {}},
  };
  for (const auto& c : cases) Run(EngineKind::kPm, c, pop_flag);
}

// Each unusable entry (too few fields, an empty field, an unreadable path) is logged with an error
// tag and skipped, and the list still passes. The first entry that is false ends the list.
TEST_F(StoredValueTest, UnusableEntriesAreSkippedAndTheFirstFalseEntryStops) {
  const ListCase cases[] = {
      {"skips",
       {{u"a%s;%n", 1}, {u";S;k", 1}, {u"$D\\a;S;", 1}, {u"", 1}, {u"$D\\no~1\\x.ini;S;k", 1}},
       true,
       {Pm(u"Error[0] Flag1_1: a%s;%n"), Pm(u"Error[3] Flag2_1: ;S;k"), Pm(u"Error[3] Flag3_1: $D\\a;S;"),
        Pm(u"Error[0] Flag4_1: "), Pm(u"Error[1] Flag5_1: $D\\no~1\\x.ini;S;k")}},
      {"stops", {{u"$D\\x.ini;S;k", 1}, {u"a;b", 1}}, false, {Pm(u"False Flag1_1: $D\\x.ini;S;k")}},
  };
  for (const auto& c : cases) Run(EngineKind::kPm, c, pop_flag);
  // Stripped lines from a rerun of the "stops" case: only the False line of its first entry
  // appears, so "a;b" is never even reported as unusable.
  const size_t mark = log_.Lines().size();
  Run(EngineKind::kPm, cases[1], pop_flag);
  EXPECT_EQ(LinesSince(log_, mark).size(), 1u) << "the entry after a false one is not read";

  Run(EngineKind::kPm,
      {"pid skips",
       {{u"a;b", 0}, {u"a;;b", 0}, {u"$D\\no~1\\x.ini;S;k", 0}},
       true,
       {Pm(u"Error[0] PID1_0: a;b"), Pm(u"Error[3] PID2_0: a;;b"), Pm(u"Error[FilePath] PID3_0: $D\\no~1\\x.ini;S;k")}},
      pid);
  // CheckDays adds its own error tags: an empty fourth field, and a negative day count.
  Run(EngineKind::kHd,
      {"days skips",
       {{u"a;b;c", 0}, {u"a;b;c;", 0}, {u"$D\\no~1\\x.ini;S;k;1", 0}, {u"a;S;k;-1", 0}},
       true,
       {Hd(u"Error[0] Day1_0: a;b;c"), Hd(u"Error[4] Day2_0: a;b;c;"),
        Hd(u"Error[FilePath] Day3_0: $D\\no~1\\x.ini;S;k;1"), Hd(u"Error[Config Day] Day4_0: a;S;k;-1")}},
      days);
}

// Records each verdict as rule/entry index/outcome, so the order and outcome of every verdict can
// be compared as text.
class Collect : public TraceObserver {
 public:
  void OnVerdict(const TraceVerdict& v) override {
    seen.push_back(std::u16string(v.rule) + u"/" + DecimalText(v.entry_index) + u"/" +
                   DecimalText(static_cast<int>(v.outcome)));
  }
  Lines seen;
};

TEST_F(StoredValueTest, EveryEntryVerdictReachesAnObserver) {
  Write("f.ini", u"S", u"k", u"1");
  RuleEngine engine(EngineKind::kPm);
  Collect observer;
  engine.ctx().trace = &observer;
  IndexedBlockList list =
      testing::Entries({{u"a;b", 1}, {InDir(dir_, u"$D\\f.ini;S;k"), 1}, {InDir(dir_, u"$D\\f.ini;S;k"), 0}});
  // The list holds an unusable entry, a passing one and a failing one. The observer sees one
  // verdict per entry in order, then a closing verdict with index -1 that carries the list's
  // outcome.
  EXPECT_FALSE(CheckPopFlag(engine.ctx(), list, 2));
  EXPECT_EQ(observer.seen,
            (Lines{u"CheckPopFlag/0/2", u"CheckPopFlag/1/0", u"CheckPopFlag/2/1", u"CheckPopFlag/-1/1"}));
}

// Code 1 means the stored id must equal the current process id (4242 on the fake OS), and code 0
// means it must differ. A stored 0, a non-number or a missing value is logged as not read and
// fails the list.
TEST_F(StoredValueTest, ProcessIdList) {
  log_.os().process_id = 4242;
  Write("p.ini", u"P", u"me", u"4242");
  Write("p.ini", u"P", u"other", u"77");
  Write("p.ini", u"P", u"zero", u"0");
  Write("p.ini", u"P", u"word", u"abc");
  // The HD engine with product 3 reads P_* as this section and compares only the low 32 bits,
  // which equal 4242.
  Write("p.ini", u"P_ze", u"wide", u"4294971538");  // 2^32 + 4242
  const ListCase cases[] = {
      {"this process", {{u"$D\\p.ini;P;me", 1}}, true, {Pm(u"Current Product PID: 4242")}},
      {"this process, must not be", {{u"$D\\p.ini;P;me", 0}}, false, {Pm(u"False PID1_0: $D\\p.ini;P;me")}},
      {"another process", {{u"$D\\p.ini;P;other", 0}}, true, {}},
      {"another process, must be this", {{u"$D\\p.ini;P;other", 1}}, false, {Pm(u"False PID1_1: $D\\p.ini;P;other")}},
      {"unknown code", {{u"$D\\p.ini;P;me", 2}}, false, {Pm(u"False PID1_2: $D\\p.ini;P;me")}},
      {"stored 0", {{u"$D\\p.ini;P;zero", 0}}, false, {Pm(u"Error[Not Read PID] PID1_0: $D\\p.ini;P;zero")}},
      {"stored text", {{u"$D\\p.ini;P;word", 0}}, false, {Pm(u"Error[Not Read PID] PID1_0: $D\\p.ini;P;word")}},
      {"nothing stored", {{u"$D\\p.ini;P;none", 0}}, false, {Pm(u"Error[Not Read PID] PID1_0: $D\\p.ini;P;none")}},
  };
  for (const auto& c : cases) Run(EngineKind::kPm, c, pid);
  Run(EngineKind::kHd, {"low 32 bits, product word", {{u"$D\\p.ini;P_*;wide", 1}}, true, {}}, pid, {.product = 3});
}

// Five fields give file;section;key;count and an optional fifth. The stored value is a day number
// and the elapsed days are today minus it: 45292 - 45285 = 7. Code 0 asks less, 1 equal and 2
// greater. An unknown code or a negative count is logged and skipped. A lowercase "autotip" in the
// fifth field of a five-field entry ends the list with a pass.
TEST_F(StoredValueTest, PmDaysSinceInstall) {
  Write("i.ini", u"I", u"d", u"45285.5");  // day 45285: 7 days before today
  const ListCase cases[] = {
      {"equal", {{u"$D\\i.ini;I;d;7", 1}}, true, {Pm(u"PPC_GetInstallDays Ret: 45285")}},
      {"less", {{u"$D\\i.ini;I;d;7", 0}}, false, {Pm(u"False Day1_0: $D\\i.ini;I;d;7")}},
      {"greater", {{u"$D\\i.ini;I;d;6", 2}}, true, {}},
      {"unknown comparison", {{u"$D\\i.ini;I;d;6", 3}}, true, {Pm(u"Error[Config Flag] Day1_3: $D\\i.ini;I;d;6")}},
      {"a number field that is no number is 0", {{u"$D\\i.ini;I;d;x", 2}}, true, {}},
      {"negative count", {{u"$D\\i.ini;I;d;-1", 2}}, true, {Pm(u"Error[Config Day] Day1_2: $D\\i.ini;I;d;-1")}},
      {"nothing stored counts from day 0", {{u"$D\\i.ini;I;none;7", 2}}, true, {Pm(u"PPC_GetInstallDays Ret: 0")}},
      {"nothing stored, less", {{u"$D\\i.ini;I;none;7", 0}}, false, {}},
      {"autotip first ends the list", {{u"a;b;c;1;autotip", 0}, {u"$D\\i.ini;I;d;7", 0}}, true, {}},
      {"Autotip is no autotip",
       {{u"$D\\i.ini;I;d;7;Autotip", 1}, {u"$D\\i.ini;I;d;7", 0}},
       false,
       {Pm(u"False Day2_0: $D\\i.ini;I;d;7")}},
      {"autotip in a 6-field entry is read normally", {{u"$D\\i.ini;I;d;7;autotip;x", 1}}, true, {}},
      {"too few fields", {{u"$D\\i.ini;I;d", 1}}, true, {Pm(u"Error[0] Day1_1: $D\\i.ini;I;d")}},
  };
  for (const auto& c : cases) Run(EngineKind::kPm, c, days);
  // A stripped rerun of the autotip case logs nothing, so the entry after it is never read.
  const size_t mark = log_.Lines().size();
  Run(EngineKind::kPm, cases[8], days);
  EXPECT_TRUE(LinesSince(log_, mark).empty()) << "nothing after autotip is read";
}

// In the HD flag the low nibble picks the mode (0 days, 1 minutes) and the high nibble the
// comparison (0 less, 1 equal, 2 greater). Example: m29 was 29 minutes before noon, 1740 s, which
// is below 30 min = 1800 s. An entry with nothing stored, an unknown comparison or an unknown mode
// is logged and skipped.
TEST_F(StoredValueTest, HdDaysAndMinutes) {
  Write("i.ini", u"I", u"d", u"45285.5");
  Write("i.ini", u"I_wy", u"d", u"45290.5");
  Write("m.ini", u"M", u"m29", u"01/01/2024 11:31:00");
  Write("m.ini", u"M", u"m30", u"01/01/2024 11:30:00");
  Write("m.ini", u"M", u"m31", u"01/01/2024 11:29:00");
  // As a day number this is so far ahead that the elapsed seconds saturate to the most negative
  // value, so "greater" fails.
  Write("m.ini", u"M", u"far", u"999999999999999");  // seconds past 2^63
  const ListCase cases[] = {
      {"day equal", {{u"$D\\i.ini;I;d;7", 0x10}}, true, {u"CheckDays: Day", u"PPC_GetInstallDays Ret: 45285"}},
      {"day greater fails with the whole flag",
       {{u"$D\\i.ini;I;d;7", 0x20}},
       false,
       {u"False Day1_32: $D\\i.ini;I;d;7"}},
      {"day unknown comparison", {{u"$D\\i.ini;I;d;7", 0x30}}, true, {u"Error[Config Flag] Day1_3: $D\\i.ini;I;d;7"}},
      {"day nothing stored is skipped", {{u"$D\\i.ini;I;none;7", 0x00}}, true, {u"Ret iDay: 0Continue;"}},
      {"min below", {{u"$D\\m.ini;M;m29;30", 0x01}}, true, {u"CheckDays: Min"}},
      {"min not below", {{u"$D\\m.ini;M;m31;30", 0x01}}, false, {u"False Min1_0: $D\\m.ini;M;m31;30"}},
      {"min exactly 1800 seconds", {{u"$D\\m.ini;M;m30;30", 0x11}}, true, {}},
      {"min not exactly", {{u"$D\\m.ini;M;m29;30", 0x11}}, false, {u"False Min1_1: $D\\m.ini;M;m29;30"}},
      {"min greater", {{u"$D\\m.ini;M;m31;30", 0x21}}, true, {}},
      {"min unknown comparison",
       {{u"$D\\m.ini;M;m31;30", 0x41}},
       true,
       {u"Error[Config Flag] Min1_4: $D\\m.ini;M;m31;30"}},
      {"min nothing stored is skipped", {{u"$D\\m.ini;M;none;30", 0x01}}, true, {u"Ret iMin: 0Continue;"}},
      {"minutes past 32 bits of seconds", {{u"$D\\m.ini;M;m31;2147483647", 0x01}}, true, {}},
      {"a moment far ahead", {{u"$D\\m.ini;M;far;30", 0x21}}, false, {u"False Min1_2: $D\\m.ini;M;far;30"}},
      {"an unknown mode is skipped",
       {{u"$D\\m.ini;M;m31;30", 0x02}},
       true,
       {Hd(u"Error[Config Mode] Day1_2: $D\\m.ini;M;m31;30")}},
  };
  for (const auto& c : cases) Run(EngineKind::kHd, c, days);
  // Product 4 reads I_* as I_wy, day 45290, which is exactly 2 days before today.
  Run(EngineKind::kHd, {"product word", {{u"$D\\i.ini;I_*;d;2", 0x10}}, true, {}}, days, {.product = 4});
  // The PM engine takes 0x10 as comparison 16, which it does not know, so the entry is skipped.
  Run(EngineKind::kPm,
      {"the PM variant reads the flag whole",
       {{u"$D\\i.ini;I;d;7", 0x10}},
       true,
       {Pm(u"Error[Config Flag] Day1_16: $D\\i.ini;I;d;7")}},
      days);
}

// The DWORD is read as a signed day far before day 0, so the elapsed days exceed 2^31. Each engine
// must still find them greater than 7, using its own code for greater.
TEST_F(StoredValueTest, DaysFromTheRegistryFarBeforeDayZero) {
  testing::TestRegistry registry;
  registry.SetDword(u"", u"Oldest", 0x80000000u);  // day -2^31
  const std::u16string key = registry.KeyPath();
  for (EngineKind kind : {EngineKind::kPm, EngineKind::kHd}) {
    const uint32_t greater = kind == EngineKind::kPm ? 2 : 0x20;
    Run(kind, {"days past 2^31", {{u"HKEY_CURRENT_USER;" + key + u";Oldest;7", greater}}, true, {}}, days);
  }
}

TEST_F(StoredValueTest, TipDays) {
  Write("i.ini", u"I", u"d", u"45285.5");
  Write("m.ini", u"M", u"m29", u"01/01/2024 11:31:00");
  // IsShowTipNeed takes a Condition, so the lambda copies each entry into its days list.
  const auto tip = [](const RuleContext& ctx, const IndexedBlockList& list) {
    Condition need;
    for (const auto& entry : list) need.DaysList().push_back(std::make_unique<Block>(*entry));
    return IsShowTipNeed(ctx, need);
  };
  // Unlike CheckDays, tip entries need a fifth field that is not empty. An unknown comparison, a
  // negative count or nothing stored in minutes mode makes the list false. A four-field entry
  // alone fails, but it passes when a passing five-field entry follows it.
  const ListCase cases[] = {
      {"empty list", {}, true, {}},
      {"only entries of four fields",
       {{u"$D\\i.ini;I;d;7", 0x10}},
       false,
       {Pm(u"Error[0] IsShowTip-> Day1_16: $D\\i.ini;I;d;7")}},
      {"equal",
       {{u"$D\\i.ini;I;d;7;t", 0x10}},
       true,
       {u"CheckDays: Day",
        Pm(u"Current Flag IsShowTipNeed-> Fn_Days:45292 iDay:45285 sTempList[3]:7 CompreFlag: 16 ")}},
      {"greater fails",
       {{u"$D\\i.ini;I;d;7;t", 0x20}},
       false,
       {Pm(u"Current Flag IsShowTipNeed-> Fn_Days:45292 iDay:45285 sTempList[3]:7 CompreFlag: 32 "),
        Pm(u"IsShowTip-> False Day1_32: $D\\i.ini;I;d;7;t")}},
      {"nothing stored is compared from day 0", {{u"$D\\i.ini;I;none;7;t", 0x20}}, true, {}},
      {"unknown comparison",
       {{u"$D\\i.ini;I;d;7;t", 0x30}},
       false,
       {Pm(u"Error[Config Flag] IsShowTipNeed-> Fn_Days:45292 iDay:45285 Flag:3 pDataBase:$D\\i.ini;I;d;7;t")}},
      {"empty fifth field",
       {{u"$D\\i.ini;I;d;7;", 0x10}},
       false,
       {Pm(u"Error[4] IsShowTipNeed-> Day1_16: $D\\i.ini;I;d;7;")}},
      {"negative count",
       {{u"$D\\i.ini;I;d;-7;t", 0x10}},
       false,
       {Pm(u"Error[Config Day] IsShowTipNeed-> Day1_16: $D\\i.ini;I;d;-7;t")}},
      {"minutes", {{u"$D\\m.ini;M;m29;30;t", 0x01}}, true, {u"CheckDays: Min"}},
      {"minutes nothing stored", {{u"$D\\m.ini;M;none;30;t", 0x01}}, false, {u"Ret iMin: 0Continue;"}},
      {"a skipped entry then a compared one", {{u"a;b;c;d", 0}, {u"$D\\i.ini;I;d;7;t", 0x10}}, true, {}},
  };
  for (const auto& c : cases) Run(EngineKind::kPm, c, tip);
}

// The flag is the limit, and the stored counter must be below it. A limit of 0 is logged and
// disables the entry. Only entry 0 of the list is read. Example: 3 at limit 3 fails, and
// 4294967295 at limit 0xFFFFFFFF fails too.
TEST_F(StoredValueTest, TotalCountLimit) {
  Write("c.ini", u"C", u"two", u"2");
  Write("c.ini", u"C", u"three", u"3");
  Write("c.ini", u"C", u"minus", u"-1");
  Write("c.ini", u"C", u"huge", u"99999999999");
  Write("c.ini", u"C", u"max", u"4294967295");
  Write("c.ini", u"C_pex", u"two", u"2");
  const ListCase cases[] = {
      {"below", {{u"$D\\c.ini;C;two", 3}}, true, {}},
      {"at the limit",
       {{u"$D\\c.ini;C;three", 3}},
       false,
       {u"False [TotalMaxRP=3][TotalRPCount=$D\\c.ini;C;three][Config=3]"}},
      {"absent", {{u"$D\\c.ini;C;none", 3}}, true, {}},
      {"a negative counter is below", {{u"$D\\c.ini;C;minus", 3}}, true, {}},
      {"a counter past 32 bits", {{u"$D\\c.ini;C;huge", 3}}, false, {}},
      {"the largest limit", {{u"$D\\c.ini;C;max", 0xFFFFFFFFu}}, false, {}},
      {"text after = is ignored", {{u"$D\\c.ini;C;three=x", 4}}, true, {}},
      {"limit 0 disables",
       {{u"$D\\c.ini;C;three", 0}},
       true,
       {u"Error[FilePath] [TotalMaxRP=0][TotalRPCount=$D\\c.ini;C;three]"}},
      {"too few fields", {{u"a;b", 3}}, true, {u"Error[0] [TotalMaxRP=3][TotalRPCount=a;b]"}},
      {"an empty field", {{u"a;;b", 3}}, true, {u"Error[3] [TotalMaxRP=3][TotalRPCount=a;;b]"}},
      {"only entry 0 counts", {{u"$D\\c.ini;C;two", 3}, {u"$D\\c.ini;C;three", 3}}, true, {}},
  };
  for (const auto& c : cases) Run(EngineKind::kHd, c, limit);
  // Product 5 reads C_* as C_pex, where 2 is not below the limit 2.
  Run(EngineKind::kHd, {"product word", {{u"$D\\c.ini;C_*;two", 2}}, false, {}}, limit, {.product = 5});
}

// The result is whole seconds from a day number to now, negative when the day is ahead. Values
// past int64 saturate, far future to the minimum and far past to the maximum.
TEST(SecondsSinceTest, WholeSecondsSaturated) {
  testing::ScopedFakeOs os;
  os.now = os::LocalDateTime{2024, 1, 3, 1, 0, 0, 0};  // 45294 + 1/24
  // 45292.0 is 2 days and 1 hour before 45294 + 1/24, which gives 176400 seconds.
  EXPECT_EQ(SecondsSince(45292.0), 2 * 86400 + 3600);
  // Noon of 45294 is 11 hours after 01:00, so the result is negative.
  EXPECT_EQ(SecondsSince(45294.5), -(11 * 3600));
  EXPECT_EQ(SecondsSince(1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(SecondsSince(-1e300), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace zvxpp
