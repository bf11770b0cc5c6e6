// The rules of a need that compare the host description: date window,
// language, version, licence kind, trial days, user kind. Each returns true
// when the need admits the host; on false it has written its one line to
// the engine log.
#pragma once

#include <cstdint>

#include "container/uPPCNeed.h"
#include "engine/rules/rule_report.h"

namespace zvxpp {

// One date window against today (ctx().days); both bounds inclusive, 0 means
// no bound.
bool CheckStime(const RuleReport& report, uint32_t start, uint32_t end);

// Window 1 for an "en" host, window 2 for every other language, each only
// when enabled.
bool CheckDateWindow(const RuleReport& report, const TPPCNeed& need);
bool CheckLanguage(const RuleReport& report, const TPPCNeed& need);
bool CheckVersion(const RuleReport& report, const TPPCNeed& need);
bool CheckLicense(const RuleReport& report, const TPPCNeed& need);
// Applies only to the engine's trial licence codes (PM: 2; HD: 2, 8, 10, 12,
// 14, 16).
bool CheckTrial(const RuleReport& report, const TPPCNeed& need);
bool CheckUsr(const RuleReport& report, const TPPCNeed& need);

}  // namespace zvxpp
