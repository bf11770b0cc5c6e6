// What the audience rules and the record operations read of the engine that
// runs them. One implementation of each rule serves both engines; the
// differences (log prefix, product word, days variant, trial codes) are the
// data held here.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine_base.h"
#include "engine/trace.h"

namespace zvxpp {

struct RuleContext {
  // Host fields (HostSettings) and the engine log (WriteLog with the
  // engine's prefix). Never null.
  const EngineBase* engine = nullptr;
  EngineKind kind = EngineKind::kPm;
  // Today's day number (days_), set by the walk before any rule runs.
  int32_t days = 0;
  // HD: the product code word that replaces "*" in section and key names;
  // PM: empty (nothing is replaced).
  std::u16string product_word;
  // The slot and node a verdict is reported for; only read when `trace` is set.
  TraceSlot slot = TraceSlot::kPm;
  uint32_t node_key = 0;
  TraceObserver* trace = nullptr;
  // The end of the time this call may still wait for mark-file locks, all
  // its entries together; set by the first wait.
  mutable std::optional<std::chrono::steady_clock::time_point> mark_lock_deadline;
};

}  // namespace zvxpp
