// What the audience rule tests share: engines with a host description, list
// entries, and the log lines a step wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/block.h"
#include "engine/rules/rule_context.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "support/log_capture.h"

namespace zvxpp::testing {

struct HostFields {
  std::u16string lan = u"en";
  std::u16string version = u"5.0";
  int32_t license = 1;
  int32_t trial_day = -1;
  int32_t usr = 0;
  int32_t product = 0;
};

// One engine of either kind with a host description, and a rule context on
// it for today = `days`.
class RuleEngine {
 public:
  explicit RuleEngine(EngineKind kind, const HostFields& host = {}, int32_t days = 45292) {
    const HostDescription info{host.product, host.license, host.trial_day, host.usr, u"", host.lan, host.version};
    if (kind == EngineKind::kPm) {
      pm_.SetProductInfo(info);
    } else {
      hd_.SetProductInfo(info);
    }
    ctx_.engine = kind == EngineKind::kPm ? static_cast<const EngineBase*>(&pm_) : &hd_;
    ctx_.kind = kind;
    ctx_.days = days;
  }
  RuleContext& ctx() { return ctx_; }

 private:
  PmEngine pm_;
  HdEngine hd_;
  RuleContext ctx_;
};

inline std::unique_ptr<Block> Entry(std::u16string_view text, uint32_t flag) {
  auto block = std::make_unique<Block>();
  block->ToBytes(text, flag);
  return block;
}

inline IndexedBlockList Entries(std::initializer_list<std::pair<std::u16string_view, uint32_t>> entries) {
  IndexedBlockList list;
  for (const auto& [text, flag] : entries) list.push_back(Entry(text, flag));
  return list;
}

// The log lines written after the first `mark` lines; with `strip`, the
// engine prefixes removed.
inline std::vector<std::u16string> LinesSince(const LogCapture& log, size_t mark, bool strip = true) {
  static constexpr std::u16string_view kPrefixes[] = {u"[(PM)ZVXPP.dll] --- ", u"[ZVXPP.dll] --- "};
  std::vector<std::u16string> lines = log.Lines();
  std::vector<std::u16string> out;
  for (size_t i = mark; i < lines.size(); ++i) {
    std::u16string_view line = lines[i];
    for (std::u16string_view prefix : kPrefixes) {
      if (strip && line.starts_with(prefix)) line.remove_prefix(prefix.size());
    }
    out.emplace_back(line);
  }
  return out;
}

}  // namespace zvxpp::testing
