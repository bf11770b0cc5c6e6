/*
 * Implements the need rules that read stored values: flag entries tested against INI files, days
 * entries compared with a stored install day or moment, and process-id entries. It also holds the
 * HD node's total-count limit and text descriptions of these entries. Each rule reads its list
 * through ReadEntry, which splits a block's text on ";" into fields (location;section;key and
 * more) and keeps the block's flag as the entry's code. Entries whose fields or settings are
 * unusable are skipped with a log line and a kSkip verdict and do not count; the first entry that
 * compares false ends the rule as false. The checks report a verdict per compared or skipped entry
 * and a closing rule verdict with entry index -1.
 */
#include "engine/rules/stored_value_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/utf.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/rule_report.h"
#include "engine/rules/split_text.h"
#include "engine/value_locations.h"
#include "platform/ini_file.h"
#include "platform/date_time.h"

namespace zvxpp {
namespace {

// One list entry as the rules see it.
struct Entry {
  // Held by reference, so an Entry must not outlive the report it was read with.
  const RuleReport& report;
  std::u16string_view rule;  // trace name
  int32_t index;             // from 0
  // The block's flag, 0 for a null block; each rule reads its own code from it (low byte, whole
  // value or nibbles).
  uint32_t flag;
  std::u16string text;
  std::vector<std::u16string> fields;

  // Log lines number entries from 1: index 0 prints as position 1.
  size_t position() const { return static_cast<size_t>(index) + 1; }
  // "<prefix><position>_<code>: <text>".
  std::u16string Line(std::u16string_view prefix, int64_t code) const {
    return EntryLine(prefix, position(), code, text);
  }
  std::u16string Line(std::u16string_view prefix) const { return Line(prefix, flag); }
  // The caller must already have checked that `fields` holds at least `count` entries.
  bool FieldsEmpty(size_t count) const {
    for (size_t i = 0; i < count; ++i) {
      if (fields[i].empty()) return true;
    }
    return false;
  }

  // Skips the entry: `line` goes to the engine log or the plain log.
  std::nullopt_t SkipEngine(const std::u16string& line) const {
    // Returns nullopt so that a std::optional<bool> step can skip an entry with a single return
    // statement.
    report.EngineLog(line);
    Skipped(line);
    return std::nullopt;
  }
  std::nullopt_t SkipPlain(const std::u16string& line) const {
    RuleReport::PlainLog(line);
    Skipped(line);
    return std::nullopt;
  }
  void Skipped(const std::u16string& line) const {
    report.Verdict(rule, index, TraceOutcome::kSkip, [&] { return line; });
  }
  // Reports the comparison, named by the entry's text as the log names it.
  template <class Detail>
  void Compared(bool pass, Detail&& detail) const {
    report.Verdict(rule, index, pass ? TraceOutcome::kPass : TraceOutcome::kFail,
                   [&] { return u"\"" + text + u"\": " + std::u16string(detail()); });
  }
};

Entry ReadEntry(const RuleReport& report, std::u16string_view rule, const IndexedBlockList& list, size_t i) {
  const Block* block = list[i].get();
  // A null block keeps flag 0 and empty text, and empty text splits into no fields, so the
  // field-count checks skip it.
  Entry entry{report, rule, static_cast<int32_t>(i), 0, {}, {}};
  if (block != nullptr) {
    entry.flag = block->flag;
    entry.text = block->GetString();
  }
  entry.fields = SplitText(entry.text, u';');
  return entry;
}

// The rule's overall verdict (entry index -1).
void RuleVerdict(const RuleReport& report, std::u16string_view rule, bool pass, std::u16string_view why) {
  report.Verdict(rule, -1, pass ? TraceOutcome::kPass : TraceOutcome::kFail, [&] { return std::u16string(why); });
}

// `name` with every "*" replaced by the engine's product word (HD); PM
// words are empty and leave it unchanged.
std::u16string Substitute(const RuleContext& ctx, std::u16string_view name) {
  return ReplaceWildcard(name, u"*", ctx.product_word);
}

// A number field: a decimal integer, or `fallback`.
int32_t NumberField(std::u16string_view field, int32_t fallback) { return ParseInteger32(field).value_or(fallback); }

// The location of a days entry: a registry root name as written, any other
// text expanded (empty when unusable).
std::u16string DaysLocation(const std::u16string& field) {
  if (RegRootFromName(field) != 0) return field;
  return ExpandPathMacros(field);
}

// value < n, value = n, value > n for the codes 0, 1, 2; none for others.
std::optional<bool> Compare(int64_t value, int64_t n, uint32_t code) {
  switch (code) {
    case 0:
      // Example: value 10 against n 7 gives false for code 0, false for code 1 and true for code
      // 2.
      return value < n;
    case 1:
      return value == n;
    case 2:
      return value > n;
    default:
      return std::nullopt;
  }
}

std::u16string_view ComparisonWord(uint32_t code) {
  switch (code) {
    case 0:
      return u" < ";
    case 1:
      return u" = ";
    // Any code other than 0 and 1 prints as " > "; the checks print it only after Compare has
    // accepted the code.
    default:
      return u" > ";
  }
}

// What a check or process-id code demands: code 1 that the condition holds,
// code 0 that it does not; any other code no outcome, so the entry is
// always false.
std::optional<bool> CodeDemands(uint32_t code) {
  // Callers compare the result with a bool, and a nullopt never equals one, so a code such as 3
  // fails its entry.
  if (code == 0) return false;
  if (code == 1) return true;
  return std::nullopt;
}

uint32_t LowNibble(uint32_t flag) { return flag & 0x0F; }
// Flag 0x21 gives mode 1 (low nibble) and comparison 2 (high nibble).
uint32_t HighNibble(uint32_t flag) { return (flag >> 4) & 0x0F; }

// The expanded INI file of a location;section;key entry, or empty when the
// entry is skipped (its line written): too few fields, an empty field, an
// empty expansion (logged with `path_error`).
std::u16string IniFileOf(const Entry& entry, std::u16string_view name, std::u16string_view path_error) {
  std::u16string_view error;
  std::u16string path;
  // The checks run in this order, so a short entry reports Error[0] even if its present fields are
  // empty. An empty return means the skip line has already been written.
  if (entry.fields.size() < 3) {
    error = u"Error[0] ";
  } else if (entry.FieldsEmpty(3)) {
    error = u"Error[3] ";
  } else {
    path = ExpandPathMacros(entry.fields[0]);
    if (path.empty()) error = path_error;
  }
  if (!error.empty()) entry.SkipEngine(entry.Line(std::u16string(error) + std::u16string(name)));
  return path;
}

// ---- flag list -----------------------------------------------------------

// Whether the entry's value counts as present; none when form B finds no
// stored number (the entry is then false whatever its code). `compared`,
// when not null, receives what was compared.
std::optional<bool> FlagValuePresent(const Entry& entry, const std::u16string& path, std::u16string* compared) {
  const RuleContext& ctx = entry.report.ctx();
  const std::u16string section = Substitute(ctx, entry.fields[1]);
  const std::u16string key_field = Substitute(ctx, entry.fields[2]);
  IniFile ini;
  ini.LoadFromFile(path);
  // Fewer than five fields is form A, a string or existence test; five or more is form B, a
  // numeric range test.
  if (entry.fields.size() < 5) {
    // A key field "Ver=2" tests that key Ver holds "2" in any case. "Ver" or "Ver=" only tests
    // that Ver exists, since SplitText gives "Ver=" an empty second piece.
    const std::vector<std::u16string> pieces = SplitText(key_field, u'=');
    const bool has_expected = pieces.size() > 1;
    const std::u16string& key = has_expected ? pieces[0] : key_field;
    if (has_expected && !pieces[1].empty()) {
      const std::u16string stored = ini.ReadString(section, key, u"");
      if (compared != nullptr) *compared = u"stored \"" + stored + u"\" against \"" + pieces[1] + u"\"";
      return EqualsIgnoreCase(stored, pieces[1]);
    }
    const bool exists = ini.ValueExists(section, key);
    if (compared != nullptr) *compared = exists ? u"key exists" : u"key absent";
    return exists;
  }
  const std::u16string stored = ini.ReadString(section, key_field, u"");
  const std::optional<int32_t> value = ParseInteger32(TrimBlanks(stored));
  // Bounds that are not integers read 0, and reversed bounds are swapped: "10;5" gives the range
  // 5..10, both ends included.
  int32_t low = NumberField(TrimBlanks(entry.fields[3]), 0);
  int32_t high = NumberField(TrimBlanks(entry.fields[4]), 0);
  if (low > high) std::swap(low, high);
  if (compared != nullptr) *compared = u"stored \"" + stored + u"\" in " + DecimalText(low) + u".." + DecimalText(high);
  // A stored text that is not an integer after trimming gives no answer, so the entry fails
  // whatever its code.
  if (!value) return std::nullopt;
  return low <= *value && *value <= high;
}

// ---- days lists ----------------------------------------------------------

// The PM IsShow variant of one entry: true/false when compared, none when
// skipped; sets `autotip` when the entry ends the rule at once.
std::optional<bool> PmDaysEntry(const Entry& entry, bool* autotip) {
  const RuleReport& report = entry.report;
  if (entry.fields.size() < 4) return entry.SkipEngine(entry.Line(u"Error[0] Day"));
  if (entry.FieldsEmpty(4)) return entry.SkipEngine(entry.Line(u"Error[4] Day"));
  // Exactly five fields with "autotip" last mark the entry that ends the PM rule as a pass; the
  // caller stops reading there.
  if (entry.fields.size() == 5 && entry.fields[4] == u"autotip") {
    *autotip = true;
    return true;
  }
  const std::u16string location = DaysLocation(entry.fields[0]);
  if (location.empty()) return entry.SkipEngine(entry.Line(u"Error[FilePath] Day"));
  // A number field that is not an integer reads 0; only a negative one is rejected.
  const int32_t n = NumberField(entry.fields[3], 0);
  if (n < 0) return entry.SkipEngine(entry.Line(u"Error[Config Day] Day"));
  const int32_t install_day = GetInstallDays(location, entry.fields[1], entry.fields[2]);
  report.EngineLog(u"PPC_GetInstallDays Ret: " + DecimalText(install_day));
  // Widened to int64 before subtracting, so day values cannot overflow. With today 120, install
  // day 110, n 7 and flag 2, d is 10 and 10 > 7 holds. An install day of 0 is compared as it
  // stands here.
  const int64_t d = int64_t{report.ctx().days} - install_day;
  // PM uses the whole flag as the comparison code, not its nibbles, so flag 0x21 is rejected as a
  // config error.
  const std::optional<bool> outcome = Compare(d, n, entry.flag);
  if (!outcome) return entry.SkipEngine(entry.Line(u"Error[Config Flag] Day"));
  entry.Compared(*outcome, [&] {
    return u"days since install " + DecimalText(d) + std::u16string(ComparisonWord(entry.flag)) + DecimalText(n);
  });
  return outcome;
}

// How a nibble-coded days entry (HD, PM tip) reports itself.
struct NibbleVariant {
  std::u16string_view error_prefix;  // "Error[4] " + this + "Day" ...
  // Whether "*" in the section and key is replaced by the product word.
  bool substitute;
  // Whether an install day of 0 skips the entry instead of being compared.
  bool skip_unknown_install_day;
  bool tip_lines;  // the PM tip's extra lines
};

constexpr NibbleVariant kHdVariant{u"", true, true, false};
constexpr NibbleVariant kTipVariant{u"IsShowTipNeed-> ", false, false, true};

std::u16string ErrorLine(const Entry& entry, std::u16string_view error, const NibbleVariant& variant) {
  return entry.Line(std::u16string(error) + std::u16string(variant.error_prefix) + u"Day");
}

std::optional<bool> DayModeEntry(const Entry& entry, const NibbleVariant& variant, const std::u16string& location,
                                 const std::u16string& section, const std::u16string& key, int32_t n) {
  const RuleReport& report = entry.report;
  const int32_t days = report.ctx().days;
  const uint32_t comparison = HighNibble(entry.flag);
  const int32_t install_day = GetInstallDays(location, section, key);
  // HD skips an install day of 0; the tip variant compares it, so d becomes today's day number.
  if (variant.skip_unknown_install_day) {
    RuleReport::PlainLog(u"PPC_GetInstallDays Ret: " + DecimalText(install_day));
    if (install_day == 0) return entry.SkipPlain(u"Ret iDay: 0Continue;");
  }
  const int64_t d = int64_t{days} - install_day;
  const std::optional<bool> outcome = Compare(d, n, comparison);
  if (!outcome) {
    if (variant.tip_lines) {
      return entry.SkipEngine(u"Error[Config Flag] IsShowTipNeed-> Fn_Days:" + DecimalText(days) + u" iDay:" +
                              DecimalText(install_day) + u" Flag:" + DecimalText(comparison) + u" pDataBase:" +
                              entry.text);
    }
    return entry.SkipPlain(entry.Line(u"Error[Config Flag] Day", comparison));
  }
  if (variant.tip_lines) {
    // The flag's high nibble is logged unshifted: flag 0x21 logs CompreFlag 32.
    report.EngineLog(u"Current Flag IsShowTipNeed-> Fn_Days:" + DecimalText(days) + u" iDay:" +
                     DecimalText(install_day) + u" sTempList[3]:" + DecimalText(n) + u" CompreFlag: " +
                     DecimalText(entry.flag & 0xF0) + u" ");
  }
  entry.Compared(*outcome, [&] {
    return u"days since install " + DecimalText(d) + std::u16string(ComparisonWord(comparison)) + DecimalText(n);
  });
  return outcome;
}

std::optional<bool> MinModeEntry(const Entry& entry, const std::u16string& location, const std::u16string& section,
                                 const std::u16string& key, int32_t n) {
  const uint32_t comparison = HighNibble(entry.flag);
  const double moment = GetInstallDateTime(location, section, key);
  // Nothing stored, or a moment no clock can be compared with.
  if (moment == 0 || !std::isfinite(moment)) {
    return entry.SkipPlain(u"Ret iMin: " + FormatFloatGeneral(moment, u'.') + u"Continue;");
  }
  // SecondsSince measures from the stored moment to now, so a past moment gives a positive count.
  const int64_t seconds = SecondsSince(moment);
  // Minutes become seconds in int64, so a large n cannot overflow. With n 5 and comparison 0, the
  // entry passes while fewer than 300 seconds have elapsed.
  const int64_t limit = int64_t{n} * 60;
  const std::optional<bool> outcome = Compare(seconds, limit, comparison);
  if (!outcome) return entry.SkipPlain(entry.Line(u"Error[Config Flag] Min", comparison));
  entry.Compared(*outcome, [&] {
    return u"seconds since moment " + DecimalText(seconds) + std::u16string(ComparisonWord(comparison)) +
           DecimalText(limit);
  });
  return outcome;
}

// One nibble-coded entry whose fields have been checked: true/false when
// compared, none when skipped; `min_mode` tells which mode ran.
std::optional<bool> NibbleDaysEntry(const Entry& entry, const NibbleVariant& variant, bool* min_mode) {
  const RuleContext& ctx = entry.report.ctx();
  const std::u16string location = DaysLocation(entry.fields[0]);
  // The checks run location, then number, then mode, so an entry with several faults reports only
  // the first.
  if (location.empty()) return entry.SkipEngine(ErrorLine(entry, u"Error[FilePath] ", variant));
  const int32_t n = NumberField(entry.fields[3], 0);
  if (n < 0) return entry.SkipEngine(ErrorLine(entry, u"Error[Config Day] ", variant));
  const uint32_t mode = LowNibble(entry.flag);
  // Mode 0 counts days and mode 1 counts minutes; modes 2 to 15 are config errors.
  if (mode > 1) return entry.SkipEngine(ErrorLine(entry, u"Error[Config Mode] ", variant));
  *min_mode = mode == 1;
  RuleReport::PlainLog(*min_mode ? u"CheckDays: Min" : u"CheckDays: Day");
  const std::u16string section = variant.substitute ? Substitute(ctx, entry.fields[1]) : entry.fields[1];
  const std::u16string key = variant.substitute ? Substitute(ctx, entry.fields[2]) : entry.fields[2];
  // The caller has checked the fields: at least four (five for the tip), none of them empty.
  if (*min_mode) return MinModeEntry(entry, location, section, key, n);
  return DayModeEntry(entry, variant, location, section, key, n);
}

bool CheckDaysPm(const RuleReport& report, const IndexedBlockList& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry entry = ReadEntry(report, u"CheckDays", list, i);
    bool autotip = false;
    const std::optional<bool> outcome = PmDaysEntry(entry, &autotip);
    // Entries after an autotip entry are not read, so they cannot fail the rule; the entries
    // before it have already passed or been skipped.
    if (autotip) {
      entry.Compared(true, [] { return std::u16string(u"autotip entry: later entries are not read"); });
      break;
    }
    // A skipped entry (nullopt) neither passes nor fails the rule; only an explicit false ends it.
    if (outcome == false) {
      report.EngineLog(entry.Line(u"False Day"));
      RuleVerdict(report, u"CheckDays", false, u"an entry is false");
      return false;
    }
  }
  RuleVerdict(report, u"CheckDays", true, u"no entry is false");
  return true;
}

bool CheckDaysHd(const RuleReport& report, const IndexedBlockList& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry entry = ReadEntry(report, u"CheckDays", list, i);
    if (entry.fields.size() < 4) {
      entry.SkipEngine(entry.Line(u"Error[0] Day"));
      continue;
    }
    if (entry.FieldsEmpty(4)) {
      entry.SkipEngine(entry.Line(u"Error[4] Day"));
      continue;
    }
    bool min_mode = false;
    if (NibbleDaysEntry(entry, kHdVariant, &min_mode) == false) {
      // A false minute entry logs its comparison nibble as the code, and a day entry logs its
      // whole flag.
      RuleReport::PlainLog(min_mode ? entry.Line(u"False Min", HighNibble(entry.flag)) : entry.Line(u"False Day"));
      RuleVerdict(report, u"CheckDays", false, u"an entry is false");
      return false;
    }
  }
  RuleVerdict(report, u"CheckDays", true, u"no entry is false");
  return true;
}

}  // namespace

bool CheckPopFlag(const RuleContext& ctx, const IndexedBlockList& list, int32_t need_index) {
  const RuleReport report(ctx, need_index);
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry entry = ReadEntry(report, u"CheckPopFlag", list, i);
    const std::u16string path = IniFileOf(entry, u"Flag", u"Error[1] ");
    // An empty path means IniFileOf has already skipped the entry.
    if (path.empty()) continue;
    std::u16string compared;
    // The compared text is built only while a trace observer is installed.
    const std::optional<bool> present = FlagValuePresent(entry, path, ctx.trace != nullptr ? &compared : nullptr);
    const uint32_t code = entry.flag & 0xFF;
    // Code 1 needs the value present and code 0 needs it absent, so with a key that exists code 1
    // passes and code 0 fails. Any other code, or form B with no stored number, fails.
    const bool pass = present.has_value() && CodeDemands(code) == *present;
    entry.Compared(pass, [&] { return compared + u", code " + DecimalText(code); });
    if (!pass) {
      report.EngineLog(entry.Line(u"False Flag"));
      RuleVerdict(report, u"CheckPopFlag", false, u"an entry is false");
      return false;
    }
  }
  RuleVerdict(report, u"CheckPopFlag", true, u"no entry is false");
  return true;
}

bool CheckDays(const RuleContext& ctx, const IndexedBlockList& list, int32_t need_index) {
  const RuleReport report(ctx, need_index);
  // The two engines differ in flag encoding: HD reads mode and comparison nibbles, while PM reads
  // the whole flag and honours the autotip entry.
  return ctx.kind == EngineKind::kHd ? CheckDaysHd(report, list) : CheckDaysPm(report, list);
}

bool IsShowTipNeed(const RuleContext& ctx, const Condition& need) {
  const IndexedBlockList& list = need.DaysList();
  const RuleReport report(ctx, -1);
  // An empty list admits, but a list whose entries are all skipped answers false, since `result`
  // keeps the last compared outcome.
  if (list.empty()) return true;
  bool result = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry entry = ReadEntry(report, u"IsShowTipNeed", list, i);
    // The tip needs a fifth field that the day comparison itself never reads.
    if (entry.fields.size() < 5) {
      entry.SkipEngine(entry.Line(u"Error[0] IsShowTip-> Day"));
      continue;
    }
    if (entry.FieldsEmpty(5)) {
      entry.SkipEngine(entry.Line(u"Error[4] IsShowTipNeed-> Day"));
      continue;
    }
    bool min_mode = false;
    const std::optional<bool> outcome = NibbleDaysEntry(entry, kTipVariant, &min_mode);
    if (!outcome) continue;
    result = *outcome;
    if (!result) {
      report.EngineLog(entry.Line(u"IsShowTip-> False Day"));
      RuleVerdict(report, u"IsShowTipNeed", false, u"an entry is false");
      return false;
    }
  }
  RuleVerdict(report, u"IsShowTipNeed", result, result ? u"no entry is false" : u"no entry was compared");
  return result;
}

bool CheckPID(const RuleContext& ctx, const IndexedBlockList& list, int32_t need_index) {
  const RuleReport report(ctx, need_index);
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry entry = ReadEntry(report, u"CheckPID", list, i);
    const std::u16string path = IniFileOf(entry, u"PID", u"Error[FilePath] ");
    if (path.empty()) continue;
    const std::u16string stored_text =
        ReadIniString(path, Substitute(ctx, entry.fields[1]), Substitute(ctx, entry.fields[2]));
    // Text that is not an integer reads 0, so missing, empty and non-numeric ids all fail the rule
    // here instead of skipping the entry.
    const int64_t stored = ParseInteger64(stored_text).value_or(0);
    if (stored < 1) {
      report.EngineLog(entry.Line(u"Error[Not Read PID] PID"));
      entry.Compared(false, [&] { return u"no process id stored: \"" + stored_text + u"\""; });
      RuleVerdict(report, u"CheckPID", false, u"a process id could not be read");
      return false;
    }
    // Only the low 32 bits are compared with the process id: a stored 4294967297 is read as 1.
    const auto stored_pid = static_cast<uint32_t>(static_cast<uint64_t>(stored) & 0xFFFFFFFFu);
    const uint32_t current_pid = os::Process().CurrentProcessId();
    report.EngineLog(u"Current Product PID: " + DecimalText(current_pid));
    const uint32_t code = entry.flag & 0xFF;
    // Code 1 passes when the stored id is this process and code 0 when it is another; any other
    // code fails.
    const bool pass = CodeDemands(code) == (stored_pid == current_pid);
    entry.Compared(pass, [&] {
      return u"stored " + DecimalText(stored_pid) + u", current " + DecimalText(current_pid) + u", code " +
             DecimalText(code);
    });
    if (!pass) {
      report.EngineLog(entry.Line(u"False PID"));
      RuleVerdict(report, u"CheckPID", false, u"an entry is false");
      return false;
    }
  }
  RuleVerdict(report, u"CheckPID", true, u"no entry is false");
  return true;
}

namespace {

// "where [section] key" of a location;section;key entry.
std::u16string PlaceText(const std::vector<std::u16string>& fields) {
  return fields[0] + u" [" + fields[1] + u"] " + fields[2];
}

// What an entry with code `code` demands of `condition`.
std::u16string DemandText(uint32_t code, std::u16string_view condition, std::u16string_view negation) {
  const std::optional<bool> demand = CodeDemands(code);
  if (!demand) return u"code " + DecimalText(code) + u": the entry is always false";
  return std::u16string(*demand ? condition : negation);
}

std::u16string CheckEntryText(const std::vector<std::u16string>& fields, uint32_t flag) {
  // Mirrors the skip conditions of IniFileOf; the text shows the fields as written, before any "*"
  // replacement or path expansion.
  if (fields.size() < 3 || std::any_of(fields.begin(), fields.begin() + 3, [](const auto& f) { return f.empty(); })) {
    return u"skipped: a location, section and key are needed";
  }
  // Takes the same branches as FlagValuePresent: five or more fields give a range test, a
  // non-empty "=" value gives a string test, and anything else gives an existence test.
  if (fields.size() >= 5) {
    const std::u16string range = std::u16string(TrimBlanks(fields[3])) + u".." + std::u16string(TrimBlanks(fields[4]));
    return DemandText(flag & 0xFF, PlaceText(fields) + u" holds a number in " + range,
                      PlaceText(fields) + u" holds a number outside " + range) +
           u" (false while no number is stored)";
  }
  const std::vector<std::u16string> pieces = SplitText(fields[2], u'=');
  if (pieces.size() > 1 && !pieces[1].empty()) {
    const std::u16string place = fields[0] + u" [" + fields[1] + u"] " + pieces[0];
    return DemandText(flag & 0xFF, place + u" equals \"" + pieces[1] + u"\"",
                      place + u" does not equal \"" + pieces[1] + u"\"");
  }
  const std::u16string place = fields[0] + u" [" + fields[1] + u"] " + (pieces.empty() ? fields[2] : pieces[0]);
  return DemandText(flag & 0xFF, place + u" exists", place + u" is absent");
}

std::u16string DaysEntryText(const std::vector<std::u16string>& fields, uint32_t flag, EngineKind kind) {
  if (fields.size() < 4 || std::any_of(fields.begin(), fields.begin() + 4, [](const auto& f) { return f.empty(); })) {
    return u"skipped: a location, section, key and number are needed";
  }
  const std::u16string since = u" since the date in " + PlaceText(fields);
  if (kind == EngineKind::kPm) {
    if (fields.size() == 5 && fields[4] == u"autotip") return u"autotip: passes, later entries are not read";
    // PM takes the whole flag as the comparison, matching PmDaysEntry.
    if (flag > 2) return u"skipped: comparison code " + DecimalText(flag);
    return u"days" + since + std::u16string(ComparisonWord(flag)) + fields[3];
  }
  const uint32_t mode = LowNibble(flag);
  const uint32_t comparison = HighNibble(flag);
  if (mode > 1) return u"skipped: mode " + DecimalText(mode);
  if (comparison > 2) return u"skipped: comparison code " + DecimalText(comparison);
  // Describes the HD variant, which skips an entry whose install day or moment reads 0.
  return std::u16string(mode == 1 ? u"minutes" : u"days") + since + std::u16string(ComparisonWord(comparison)) +
         fields[3] + u" (skipped while nothing is stored)";
}

std::u16string PidEntryText(const std::vector<std::u16string>& fields, uint32_t flag) {
  if (fields.size() < 3 || std::any_of(fields.begin(), fields.begin() + 3, [](const auto& f) { return f.empty(); })) {
    return u"skipped: a location, section and key are needed";
  }
  const std::u16string stored = u"the process id in " + PlaceText(fields);
  return DemandText(flag & 0xFF, stored + u" is this process", stored + u" is another process") +
         u" (false while none is stored)";
}

}  // namespace

std::vector<RuleText> DescribeStoredValues(const Condition& need, EngineKind kind) {
  std::vector<RuleText> rules;
  // Entry indices start at 0, as in the rules' verdicts, so a description pairs with its trace
  // verdict by rule and index.
  const auto each = [&](std::u16string_view rule, const IndexedBlockList& list, auto&& describe) {
    for (size_t i = 0; i < list.size(); ++i) {
      const Block* block = list[i].get();
      const std::u16string text = block != nullptr ? block->GetString() : std::u16string();
      // A null block describes as flag 0 with no fields, which each describer reports as skipped.
      const uint32_t flag = block != nullptr ? static_cast<uint32_t>(block->flag) : 0u;
      rules.push_back({std::u16string(rule), static_cast<int32_t>(i), describe(SplitText(text, u';'), flag)});
    }
  };
  each(u"CheckPopFlag", need.CheckList(), CheckEntryText);
  each(u"CheckDays", need.DaysList(),
       [&](const std::vector<std::u16string>& fields, uint32_t flag) { return DaysEntryText(fields, flag, kind); });
  each(u"CheckPID", need.PIDList(), PidEntryText);
  return rules;
}

bool CheckLimitTotalNum(const RuleContext& ctx, const IndexedBlockList& counters) {
  const RuleReport report(ctx, -1);
  if (counters.empty()) return true;
  // Only the first counter entry is read, and its flag is the limit.
  const Entry entry = ReadEntry(report, u"CheckLimitTotalNum", counters, 0);
  const uint32_t limit = entry.flag;
  const auto line = [&](std::u16string_view error) {
    return std::u16string(error) + u"[TotalMaxRP=" + DecimalText(limit) + u"][TotalRPCount=" + entry.text + u"]";
  };
  // A malformed entry, an unusable path or a zero limit skips the check, so the node passes.
  if (entry.fields.size() < 3) {
    entry.SkipPlain(line(u"Error[0] "));
    return true;
  }
  if (entry.FieldsEmpty(3)) {
    entry.SkipPlain(line(u"Error[3] "));
    return true;
  }
  const std::u16string path = ExpandPathMacros(entry.fields[0]);
  if (path.empty() || limit == 0) {
    entry.SkipPlain(line(u"Error[FilePath] "));
    return true;
  }
  // Only the part of the key before any "=" names the counter.
  const std::vector<std::u16string> key_pieces = SplitText(entry.fields[2], u'=');
  const std::u16string key = Substitute(ctx, key_pieces.empty() ? std::u16string() : key_pieces[0]);
  const std::u16string counter_text = ReadIniString(path, Substitute(ctx, entry.fields[1]), key);
  // Compared as numbers: a negative counter is below any limit.
  const int64_t count = ParseInteger64(counter_text).value_or(0);
  // Passes while the counter is below the limit: limit 3 passes a counter of 2 and fails at 3. A
  // counter that is not an integer reads 0.
  const bool pass = int64_t{limit} > count;
  entry.Compared(pass, [&] { return u"counter " + DecimalText(count) + u" against limit " + DecimalText(limit); });
  if (!pass) {
    RuleReport::PlainLog(line(u"False ") + u"[Config=" + counter_text + u"]");
  }
  return pass;
}

int64_t SecondsSince(double t) {
  // Falls back to kFallbackNow when the clock gives no valid date, as GetSafeNow does.
  const double now = LocalDateTimeNow().value_or(kFallbackNow);
  // Whole milliseconds first, so a difference of exactly N seconds is not
  // cut to N - 1 by the rounding of the day fractions.
  const double milliseconds = std::round((now - t) * 86400000.0);
  // Truncation rounds toward zero, so a moment half a second in the future gives 0, and one a day
  // and 30 seconds ago gives 86430.
  const double seconds = std::trunc(milliseconds / 1000.0);
  // A NaN moment gives NaN here, and the answer is 0.
  if (std::isnan(seconds)) return 0;
  constexpr double kLimit = 9223372036854774784.0;  // the largest double below 2^63
  if (seconds >= kLimit) return std::numeric_limits<int64_t>::max();
  if (seconds <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(seconds);
}

}  // namespace zvxpp
