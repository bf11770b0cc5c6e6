// Log lines and trace verdicts of the audience rules. Every stored text goes
// into a line as data (concatenated), never as a format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rules/rule_context.h"
#include "engine/trace.h"

namespace zvxpp {

// One rule of a need in words, as the engine applies it.
struct RuleText {
  std::u16string rule;  // the rule's name as the trace spells it
  int32_t entry = -1;   // the list entry, -1 for a scalar rule
  std::u16string text;
};

// Decimal text of a number.
std::u16string DecimalText(int64_t value);

// "<prefix><position>_<code>: <text>", the line that names a list entry.
std::u16string EntryLine(std::u16string_view prefix, size_t position, int64_t code, std::u16string_view text);

// `text` without the characters up to U+0020 at either end.
std::u16string_view TrimBlanks(std::u16string_view text);

// Writes the lines of one rule run and reports its verdicts for one need
// (need_index -1: a node-level rule).
class RuleReport {
 public:
  RuleReport(const RuleContext& ctx, int32_t need_index) : ctx_(ctx), need_index_(need_index) {}

  // A line with the engine's prefix.
  void EngineLog(std::u16string_view line) const;
  // A line without prefix.
  static void PlainLog(std::u16string_view line);

  // Reports a verdict when an observer is installed. `detail` is a callable
  // returning the text of what was compared; it runs only then.
  template <class Detail>
  void Verdict(std::u16string_view rule, int32_t entry_index, TraceOutcome outcome, Detail&& detail) const {
    if (ctx_.trace == nullptr) return;
    Send(rule, entry_index, outcome, detail());
  }

  const RuleContext& ctx() const { return ctx_; }
  int32_t need_index() const { return need_index_; }

 private:
  void Send(std::u16string_view rule, int32_t entry_index, TraceOutcome outcome, std::u16string_view detail) const;

  const RuleContext& ctx_;
  int32_t need_index_;
};

}  // namespace zvxpp
