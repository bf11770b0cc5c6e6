// The needs check of a node and the rules it applies, shared by both engines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "container/node_base.h"
#include "container/block.h"
#include "container/condition.h"
#include "container/url_block.h"
#include "engine/rules/rule_context.h"

namespace zvxpp {

// Where CheckNeeds keeps the need it examines: PM, the engine's chosen_condition_; HD,
// the need field of the slot that the node's position selects (and that
// slot's first-show flag).
class NeedRecorder {
 public:
  virtual ~NeedRecorder() = default;
  // Called with each examined need before its tests (nullptr for an empty
  // entry), and with nullptr when every need of the node has failed.
  virtual void Record(Condition* need) = 0;
};

// Applies the rule sequence to `needs` in order; true at the first need that
// passes every rule (the recorder then holds it). `counters` is the HD node's
// counter list (its total-count limit runs first when it has an entry);
// PM passes nullptr. With no needs, or a failing limit, the recorder is not
// called and the answer is false.
bool CheckNeeds(const RuleContext& ctx, const NeedList& needs, const IndexedBlockList* counters,
                NeedRecorder& recorder);

// Today's day number (days since 1899-12-30, local time), 0 when the clock
// cannot be read; logs "GetToday: <n>" or "GetToday Error" to the engine log.
int32_t GetToday(const EngineBase& engine);
// The local date-time now; 44500.0 (with "Except: GetSafeNow") when the
// clock cannot be read.
double GetSafeNow(const EngineBase& engine);
// What GetSafeNow answers when the clock gives no valid date: 2021-10-31.
inline constexpr double kFallbackNow = 44500.0;
// The local date-time now, or none when the clock gives no valid date. No log.
std::optional<double> LocalDateTimeNow();
// The URL type word for the host's licence kind ("free", "trial", ...), or
// empty; from type entry 0 of `url` (nullptr reads as empty).
std::u16string GetUrlType(const HostSettings& host, const UrlBlock* url);
// The HD product code word of a product code: 0 "kal" ... 5 "pex"; empty for
// any other code.
std::u16string GetProductCode(int32_t product);

}  // namespace zvxpp
