/*
 * Implements the need rules that compare host settings (date window, language, version, licence
 * kind, trial days, user kind) and describes a need's whole rule set in words. The three code-list
 * rules share one path: a CodeListRule row supplies the need's byte list, the host code and the
 * default admitted codes, and CheckCodeList runs AdmitsCode and reports the verdict. Each check
 * reads today and the host through the RuleReport's context and returns true to let the next rule
 * run. DescribeNeed walks the same rules in the order CheckNeed applies them and then appends the
 * stored-value descriptions.
 */
#include "engine/rules/scalar_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>

#include "base/utf.h"
#include "engine/engine_base.h"
#include "engine/rules/stored_value_rules.h"
#include "platform/date_time.h"

namespace zvxpp {
namespace {

constexpr std::array<int32_t, 1> kPmTrialCodes = {2};
constexpr std::array<int32_t, 6> kHdTrialCodes = {2, 8, 10, 12, 14, 16};

// The context's engine pointer is never null and serves as the host's settings.
const HostSettings& Host(const RuleReport& report) { return *report.ctx().engine; }

// The codes of a byte list up to its end marker.
std::vector<uint8_t> ListedCodes(std::span<const uint8_t> list) {
  std::vector<uint8_t> codes;
  for (uint8_t code : list) {
    // 0xFF ends a list: {3, 5, 0xFF, 7} gives {3, 5}.
    if (code == 0xFF) break;
    codes.push_back(code);
  }
  return codes;
}

std::u16string JoinCodes(std::span<const uint8_t> codes) {
  std::u16string text;
  for (uint8_t code : codes) {
    if (!text.empty()) text += u", ";
    text += DecimalText(code);
  }
  return text;
}

// The trial comparison: type 1 admits at least `days` trial days, type 2
// fewer; any other type sets no limit. TrialText says the same in words.
bool TrialAdmits(uint32_t type, uint32_t days, int64_t trial_day) {
  // With days 7, a trial day of 7 passes type 1 and fails type 2.
  if (type == 1) return trial_day >= days;
  if (type == 2) return trial_day < days;
  return true;
}

std::u16string TrialText(uint32_t type, uint32_t days) {
  if (type == 1) return u"at least " + DecimalText(days) + u" trial days";
  if (type == 2) return u"fewer than " + DecimalText(days) + u" trial days";
  return u"no limit (type " + DecimalText(type) + u")";
}

// A day number as YYYY-MM-DD, or the number itself beyond the calendar.
std::u16string DayText(uint32_t day) {
  const std::optional<os::LocalDateTime> date = DecodeDateTime(day);
  if (!date) return u"day " + DecimalText(day);
  char text[40];  // room for any int in each field
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return AsciiToUtf16(text);
}

// The date window of CheckStime in words; a bound of 0 is open.
std::u16string WindowText(uint8_t enable, uint32_t start, uint32_t end) {
  if (enable != 1) return u"no window";
  return u"from " + (start == 0 ? std::u16string(u"any day") : DayText(start)) + u" to " +
         (end == 0 ? std::u16string(u"any day") : DayText(end));
}

// The languages of a mask, by the table the host's language is looked up in.
std::u16string LanguageText(uint32_t mask) {
  if (mask == 0) return u"every language";
  std::u16string text;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!text.empty()) text += u", ";
    // Bits past the end of kLanguageCodes are named by number, so a set bit never drops out of the
    // text.
    text += bit < kLanguageCodes.size() ? std::u16string(kLanguageCodes[bit])
                                        : u"bit " + DecimalText(bit) + u" (no language)";
  }
  return text;
}

TraceOutcome Outcome(bool pass) { return pass ? TraceOutcome::kPass : TraceOutcome::kFail; }

// Tests the host's code with `rule`; on false writes the rule's failure line
// followed by the code.
bool CheckCodeList(const RuleReport& report, const CodeListRule& rule, const Condition& need) {
  const int32_t value = rule.host_code(Host(report));
  const bool pass = AdmitsCode(rule, need, value);
  report.Verdict(rule.name, -1, Outcome(pass), [&] {
    // The low byte is shown because an empty list compares only that byte against the defaults.
    return u"code " + DecimalText(value) + u" (low byte " + DecimalText(value & 0xFF) + u") against " +
           AdmittedCodesText(rule, need);
  });
  if (!pass) report.EngineLog(u"not " + std::u16string(rule.name) + u": " + DecimalText(value));
  return pass;
}

}  // namespace

const CodeListRule kVersionRule{u"Version",
                                u"versions",
                                [](const Condition& n) { return std::span<const uint8_t>(n.versions_); },
                                [](const HostSettings& h) { return h.host_major_version; },
                                {}};
// Unlike the version and user rules, an empty licence list admits only
// Condition::kDefaultLicenses, not every code.
const CodeListRule kLicenseRule{u"License", u"licence kinds",
                                [](const Condition& n) { return std::span<const uint8_t>(n.licences_); },
                                [](const HostSettings& h) { return h.licence; }, Condition::kDefaultLicenses};
const CodeListRule kUsrRule{u"Usr",
                            u"user kinds",
                            [](const Condition& n) { return std::span<const uint8_t>(n.users_); },
                            [](const HostSettings& h) { return h.user_kind; },
                            {}};

bool AdmitsCode(const CodeListRule& rule, const Condition& need, int64_t code) {
  const std::span<const uint8_t> list = rule.codes(need);
  // A list that is empty or starts with the 0xFF end marker lists nothing, so the default codes
  // decide; a host code of 0x105 is tested as 5.
  if (list.empty() || list[0] == 0xFF) {
    const auto low = static_cast<uint8_t>(code & 0xFF);
    const std::span<const uint8_t> admits = rule.empty_list_admits;
    return admits.empty() || std::find(admits.begin(), admits.end(), low) != admits.end();
  }
  return Condition::InBytes(code, list);
}

std::u16string AdmittedCodesText(const CodeListRule& rule, const Condition& need) {
  // Shows the listed codes when the list holds any before its end marker, else the defaults, else
  // "any" when every code is admitted.
  const std::vector<uint8_t> codes = ListedCodes(rule.codes(need));
  if (!codes.empty()) return JoinCodes(codes);
  if (rule.empty_list_admits.empty()) return u"any";
  return JoinCodes(rule.empty_list_admits) + u" (the list is empty)";
}

std::span<const int32_t> TrialLicenseCodes(EngineKind kind) {
  return kind == EngineKind::kHd ? std::span<const int32_t>(kHdTrialCodes) : std::span<const int32_t>(kPmTrialCodes);
}

bool CheckStime(const RuleReport& report, uint32_t start, uint32_t end) {
  // Widened to int64 so the comparisons with the unsigned bounds stay signed. With start 100 and
  // end 200, days 100 through 200 pass; day 99 fails the first test and day 201 the second.
  const int64_t today = report.ctx().days;
  const auto detail = [&] {
    return u"start " + DecimalText(start) + u", end " + DecimalText(end) + u", today " + DecimalText(today);
  };
  if (start != 0 && start > today) {
    report.EngineLog(u"s1[" + DecimalText(start) + u"] > Today[" + DecimalText(today) + u"]");
    report.Verdict(u"CheckStime", -1, TraceOutcome::kFail, detail);
    return false;
  }
  if (end != 0 && today > end) {
    report.EngineLog(u"Today[" + DecimalText(today) + u"] > s2[" + DecimalText(end) + u"]");
    report.Verdict(u"CheckStime", -1, TraceOutcome::kFail, detail);
    return false;
  }
  report.Verdict(u"CheckStime", -1, TraceOutcome::kPass, detail);
  return true;
}

bool CheckDateWindow(const RuleReport& report, const Condition& need) {
  const std::u16string& language = Host(report).custom_language;
  if (EqualsIgnoreCase(language, u"en")) {
    // A disabled window passes at once, with no verdict and no log line.
    if (need.Stime1Enable() != 1) return true;
    report.EngineLog(u"en check stime1");
    return CheckStime(report, need.Stime1(), need.Etime1());
  }
  if (need.Stime2Enable() != 1) return true;
  report.EngineLog(language + u" check stime2");
  return CheckStime(report, need.Stime2(), need.Etime2());
}

bool CheckLanguage(const RuleReport& report, const Condition& need) {
  if (need.Lang() == 0) return true;
  const std::u16string& language = Host(report).custom_language;
  const int index = LanguageIndex(language);
  // A language outside the table has no bit to test.
  const bool pass = index < 0 || (need.Lang() & (1u << index)) != 0;
  report.Verdict(u"Lang", -1, Outcome(pass),
                 [&] { return u"language " + language + u" against mask " + DecimalText(need.Lang()); });
  if (!pass) report.EngineLog(u"not CusLan: " + language);
  return pass;
}

bool CheckVersion(const RuleReport& report, const Condition& need) { return CheckCodeList(report, kVersionRule, need); }

bool CheckLicense(const RuleReport& report, const Condition& need) { return CheckCodeList(report, kLicenseRule, need); }

bool CheckUsr(const RuleReport& report, const Condition& need) { return CheckCodeList(report, kUsrRule, need); }

bool CheckTrial(const RuleReport& report, const Condition& need) {
  const HostSettings& host = Host(report);
  const std::span<const int32_t> codes = TrialLicenseCodes(report.ctx().kind);
  // Hosts whose licence is not one of the engine's trial codes pass without a verdict.
  if (std::find(codes.begin(), codes.end(), host.licence) == codes.end()) return true;
  uint32_t days = 0;
  uint32_t type = 0;
  need.GetTrial(days, type);
  const int64_t trial_day = host.trial_days;
  const bool pass = TrialAdmits(type, days, trial_day);
  report.Verdict(u"Trial", -1, Outcome(pass), [&] {
    return u"trial day " + DecimalText(trial_day) + u", count " + DecimalText(days) + u", type " + DecimalText(type);
  });
  if (!pass) report.EngineLog(u"[Trial Days False] TrialDay[" + DecimalText(trial_day) + u"]");
  return pass;
}

std::vector<RuleText> DescribeNeed(const Condition& need, EngineKind kind) {
  std::vector<RuleText> rules;
  // Each scalar rule is a whole-need line, so its entry is -1.
  const auto add = [&](std::u16string_view rule, std::u16string text) {
    rules.push_back({std::u16string(rule), -1, std::move(text)});
  };
  // Both windows are listed, since which one applies depends on the host's language.
  add(u"CheckStime", u"English hosts: " + WindowText(need.Stime1Enable(), need.Stime1(), need.Etime1()));
  add(u"CheckStime", u"other languages: " + WindowText(need.Stime2Enable(), need.Stime2(), need.Etime2()));
  add(u"Lang", LanguageText(need.Lang()));
  for (const CodeListRule* rule : {&kVersionRule, &kLicenseRule}) {
    add(rule->name, std::u16string(rule->what) + u": " + AdmittedCodesText(*rule, need));
  }
  uint32_t days = 0;
  uint32_t type = 0;
  need.GetTrial(days, type);
  std::vector<uint8_t> trial_codes;
  // The trial codes in both tables fit in a byte, so JoinCodes can print them.
  for (int32_t code : TrialLicenseCodes(kind)) trial_codes.push_back(static_cast<uint8_t>(code));
  add(u"Trial", u"licence kinds " + JoinCodes(trial_codes) + u": " + TrialText(type, days));
  add(kUsrRule.name, std::u16string(kUsrRule.what) + u": " + AdmittedCodesText(kUsrRule, need));
  // The stored-value rules come last, as in CheckNeed: flag entries, then days entries, then
  // process-id entries.
  for (RuleText& stored : DescribeStoredValues(need, kind)) rules.push_back(std::move(stored));
  return rules;
}

}  // namespace zvxpp
