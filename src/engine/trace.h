// An optional observer of rule verdicts. Engines hold none by default and
// then build nothing for it; the log lines are the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zvxpp {

enum class EngineKind : uint8_t { kPm, kHd };

// The slot a verdict concerns: the PM promotion, or one of the HD slots.
enum class TraceSlot : uint8_t { kPm, kIcon, kBanner, kNewBanner };

enum class TraceOutcome : uint8_t { kPass, kFail, kSkip };

// One verdict. `need_index` counts from 0, -1 for a node-level rule (the
// total-count limit, "not Need"); `entry_index` counts list entries from 0,
// -1 for a scalar rule. `rule` is the rule's name as the log spells it
// ("CheckStime", "Lang", "Version", "License", "Trial", "Usr",
// "CheckPopFlag", "CheckDays", "CheckPID", "CheckLimitTotalNum", "Needs").
// `detail` says what was compared, in words.
struct TraceVerdict {
  EngineKind engine = EngineKind::kPm;
  TraceSlot slot = TraceSlot::kPm;
  uint32_t node_key = 0;
  int32_t need_index = -1;
  int32_t entry_index = -1;
  std::u16string_view rule;
  TraceOutcome outcome = TraceOutcome::kPass;
  std::u16string_view detail;
};

class TraceObserver {
 public:
  virtual ~TraceObserver() = default;
  // Called on the host's thread while a rule runs; the views live for the
  // call only.
  virtual void OnVerdict(const TraceVerdict& verdict) = 0;
};

}  // namespace zvxpp
