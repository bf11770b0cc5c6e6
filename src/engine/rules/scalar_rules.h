// The rules of a need that compare the host description: date window,
// language, version, licence kind, trial days, user kind. Each returns true
// when the need admits the host; on false it has written its one line to
// the engine log.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/condition.h"
#include "engine/engine_base.h"
#include "engine/rules/rule_report.h"

namespace zvxpp {

// A rule that compares a host code with a code list of the need. The checks
// below decide by this table, and DescribeNeed describes by it.
struct CodeListRule {
  std::u16string_view name;  // as the log and the trace spell it
  std::u16string_view what;  // "versions", "licence kinds", "user kinds"
  std::span<const uint8_t> (*codes)(const Condition& need);
  int32_t (*host_code)(const HostSettings& host);
  // The codes an empty list admits; an empty span: every code.
  std::span<const uint8_t> empty_list_admits;
};
extern const CodeListRule kVersionRule;
extern const CodeListRule kLicenseRule;
extern const CodeListRule kUsrRule;

// Whether the need's list of `rule` admits host code `code` (its low byte).
bool AdmitsCode(const CodeListRule& rule, const Condition& need, int64_t code);
// The codes the need's list admits in words: "2, 5", "1, 5, 6 (the list is
// empty)" or "any" (an empty list that admits every code).
std::u16string AdmittedCodesText(const CodeListRule& rule, const Condition& need);

// The licence kinds for which the trial rule compares trial days.
std::span<const int32_t> TrialLicenseCodes(EngineKind kind);

// Every rule of `need` that compares the host or stored values, in the order
// the engine applies them.
std::vector<RuleText> DescribeNeed(const Condition& need, EngineKind kind);

// One date window against today (ctx().days); both bounds inclusive, 0 means
// no bound.
bool CheckStime(const RuleReport& report, uint32_t start, uint32_t end);

// Window 1 for an "en" host, window 2 for every other language, each only
// when enabled.
bool CheckDateWindow(const RuleReport& report, const Condition& need);
bool CheckLanguage(const RuleReport& report, const Condition& need);
bool CheckVersion(const RuleReport& report, const Condition& need);
bool CheckLicense(const RuleReport& report, const Condition& need);
// Applies only to the engine's trial licence codes (PM: 2; HD: 2, 8, 10, 12,
// 14, 16).
bool CheckTrial(const RuleReport& report, const Condition& need);
bool CheckUsr(const RuleReport& report, const Condition& need);

}  // namespace zvxpp
