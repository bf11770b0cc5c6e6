// The rules that read values kept outside the configuration: marks and
// counters in INI files, installation dates and stored moments in INI files
// or the registry, the id of the process that last showed a promotion.
//
// Every entry is a text of ";"-separated fields (location;section;key;...)
// and a code in its flag. An entry that cannot be evaluated is skipped with
// a line beginning "Error["; the first evaluated entry that is false fails
// the rule and later entries are not read. Every source is opened afresh at
// each evaluation. `need_index` only labels trace verdicts.
#pragma once

#include <cstdint>
#include <vector>

#include "container/block.h"
#include "container/condition.h"
#include "engine/rules/rule_context.h"
#include "engine/rules/rule_report.h"

namespace zvxpp {

// The flag list: a value present (or equal to a text, or inside a range) or
// absent in an INI file, as each entry's code demands.
bool CheckPopFlag(const RuleContext& ctx, const IndexedBlockList& list, int32_t need_index = -1);

// The days list: days since an installation date (or, on the HD engine,
// minutes since a stored moment) compared with each entry's number. The PM
// engine reads the whole flag as the comparison and passes at the first
// "autotip" entry; the HD engine reads the mode from the low nibble and the
// comparison from the high nibble.
bool CheckDays(const RuleContext& ctx, const IndexedBlockList& list, int32_t need_index = -1);

// The PM tip's days check over `need`'s days list: true for an empty list,
// otherwise only when some entry of 5 or more fields was compared and none
// was false.
bool IsShowTipNeed(const RuleContext& ctx, const Condition& need);

// The process-id list: a stored process id is, or is not, this process.
// A stored id that is missing or below 1 fails the rule.
bool CheckPID(const RuleContext& ctx, const IndexedBlockList& list, int32_t need_index = -1);

// The HD node's total-count limit (entry 0 of its counter list): true while
// the stored counter is below the limit in the entry's flag, and whenever
// the entry cannot be evaluated or the limit is 0.
bool CheckLimitTotalNum(const RuleContext& ctx, const IndexedBlockList& counters);

// The check, days and process-id entries of `need` in words, as the rules
// above read them on engine `kind`.
std::vector<RuleText> DescribeStoredValues(const Condition& need, EngineKind kind);

// Whole seconds from the local date-time `t` to now, truncated toward zero
// (negative for a moment in the future), saturated to the 64-bit range.
// REQUIRES: `t` is finite.
int64_t SecondsSince(double t);

}  // namespace zvxpp
