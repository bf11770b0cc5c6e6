/*
 * Builds the text pieces of rule log lines and forwards a RuleReport's output to the engine log,
 * the plain debug log or the trace observer.
 */
#include "engine/rules/rule_report.h"

#include "base/utf.h"
#include "engine/engine_base.h"
#include "platform/log.h"

namespace zvxpp {

std::u16string DecimalText(int64_t value) { return AsciiToUtf16(std::to_string(value)); }

// Example: prefix "False Flag", position 2, code 1 and text "a;b" give "False Flag2_1: a;b".
std::u16string EntryLine(std::u16string_view prefix, size_t position, int64_t code, std::u16string_view text) {
  std::u16string line(prefix);
  line += DecimalText(static_cast<int64_t>(position));
  line += u'_';
  line += DecimalText(code);
  line += u": ";
  line += text;
  return line;
}

// Every code unit up to U+0020, control characters included, counts as blank.
std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

void RuleReport::EngineLog(std::u16string_view line) const { ctx_.engine->WriteLog(line); }

void RuleReport::PlainLog(std::u16string_view line) { WriteDebugLog(line); }

void RuleReport::Send(std::u16string_view rule, int32_t entry_index, TraceOutcome outcome,
                      std::u16string_view detail) const {
  // Reached only through Verdict, which has already checked that an observer is installed.
  TraceVerdict verdict;
  verdict.engine = ctx_.kind;
  verdict.slot = ctx_.slot;
  verdict.node_key = ctx_.node_key;
  verdict.need_index = need_index_;
  verdict.entry_index = entry_index;
  verdict.rule = rule;
  verdict.outcome = outcome;
  verdict.detail = detail;
  ctx_.trace->OnVerdict(verdict);
}

}  // namespace zvxpp
