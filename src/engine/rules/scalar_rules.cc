#include "engine/rules/scalar_rules.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/utf.h"
#include "engine/engine_common.h"

namespace zvxpp {
namespace {

constexpr std::array<int32_t, 1> kPmTrialCodes = {2};
constexpr std::array<int32_t, 6> kHdTrialCodes = {2, 8, 10, 12, 14, 16};

const HostSettings& Host(const RuleReport& report) { return *report.ctx().engine; }

// The codes of a byte list as "1;5;6", or "any" for an empty list.
std::u16string ListText(std::span<const uint8_t> list) {
  std::u16string text;
  for (uint8_t code : list) {
    if (code == 0xFF) break;
    if (!text.empty()) text += u';';
    text += DecimalText(code);
  }
  return text.empty() ? std::u16string(u"any") : text;
}

TraceOutcome Outcome(bool pass) { return pass ? TraceOutcome::kPass : TraceOutcome::kFail; }

// Tests the host value `value` (by its low byte) with `in_list`; on false
// writes `failure` followed by the value.
template <class InList>
bool CheckCodeList(const RuleReport& report, std::u16string_view rule, std::u16string_view failure,
                   std::span<const uint8_t> list, int32_t value, InList in_list) {
  const bool pass = in_list(value);
  report.Verdict(rule, -1, Outcome(pass), [&] {
    return u"code " + DecimalText(value) + u" (low byte " + DecimalText(value & 0xFF) + u") against " + ListText(list);
  });
  if (!pass) report.EngineLog(std::u16string(failure) + DecimalText(value));
  return pass;
}

}  // namespace

bool CheckStime(const RuleReport& report, uint32_t start, uint32_t end) {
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

bool CheckDateWindow(const RuleReport& report, const TPPCNeed& need) {
  const std::u16string& language = Host(report).Fs_CusLan;
  if (EqualsIgnoreCase(language, u"en")) {
    if (need.Stime1Enable() != 1) return true;
    report.EngineLog(u"en check stime1");
    return CheckStime(report, need.Stime1(), need.Etime1());
  }
  if (need.Stime2Enable() != 1) return true;
  report.EngineLog(language + u" check stime2");
  return CheckStime(report, need.Stime2(), need.Etime2());
}

bool CheckLanguage(const RuleReport& report, const TPPCNeed& need) {
  if (need.Lang() == 0) return true;
  const std::u16string& language = Host(report).Fs_CusLan;
  const int index = LanguageIndex(language);
  // A language outside the table has no bit to test.
  const bool pass = index < 0 || (need.Lang() & (1u << index)) != 0;
  report.Verdict(u"Lang", -1, Outcome(pass),
                 [&] { return u"language " + language + u" against mask " + DecimalText(need.Lang()); });
  if (!pass) report.EngineLog(u"not CusLan: " + language);
  return pass;
}

bool CheckVersion(const RuleReport& report, const TPPCNeed& need) {
  return CheckCodeList(report, u"Version", u"not Version: ", need.Fn_Version, Host(report).Fn_MaxVersion,
                       [&](int32_t v) { return need.InVersion(v); });
}

bool CheckLicense(const RuleReport& report, const TPPCNeed& need) {
  return CheckCodeList(report, u"License", u"not License: ", need.Fn_License, Host(report).Fn_License,
                       [&](int32_t v) { return need.InLicense(v); });
}

bool CheckUsr(const RuleReport& report, const TPPCNeed& need) {
  return CheckCodeList(report, u"Usr", u"not Usr: ", need.Fn_Usr, Host(report).Fn_Usr,
                       [&](int32_t v) { return need.InUsr(v); });
}

bool CheckTrial(const RuleReport& report, const TPPCNeed& need) {
  const HostSettings& host = Host(report);
  const std::span<const int32_t> codes = report.ctx().kind == EngineKind::kHd ? std::span<const int32_t>(kHdTrialCodes)
                                                                              : std::span<const int32_t>(kPmTrialCodes);
  if (std::find(codes.begin(), codes.end(), host.Fn_License) == codes.end()) return true;
  uint32_t days = 0;
  uint32_t type = 0;
  need.GetTrial(days, type);
  const int64_t trial_day = host.Fn_TrialDay;
  bool pass = true;
  if (type == 1) pass = trial_day >= days;
  if (type == 2) pass = trial_day < days;
  report.Verdict(u"Trial", -1, Outcome(pass), [&] {
    return u"trial day " + DecimalText(trial_day) + u", count " + DecimalText(days) + u", type " + DecimalText(type);
  });
  if (!pass) report.EngineLog(u"[Trial Days False] TrialDay[" + DecimalText(trial_day) + u"]");
  return pass;
}

}  // namespace zvxpp
