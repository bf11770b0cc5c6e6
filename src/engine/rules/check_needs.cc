/*
 * Decides which need of a node, if any, admits the host, and supplies the date, URL type and
 * product code helpers that the rules share. CheckNeeds first runs a node-level counter limit (HD
 * only). It then walks the needs in order, telling the recorder about each one before CheckNeed
 * applies the scalar rules and then the stored-value rules. The first need that passes every rule
 * ends the walk. Verdicts go to the trace observer through RuleReport, and failure lines go to the
 * engine log.
 */
#include "engine/rules/check_needs.h"

#include <array>
#include <cmath>

#include "base/utf.h"
#include "engine/rules/rule_report.h"
#include "engine/rules/scalar_rules.h"
#include "engine/rules/split_text.h"
#include "engine/rules/stored_value_rules.h"
#include "platform/date_time.h"
#include "platform/os/os.h"

namespace zvxpp {
namespace {

// The rules of one need in order; false at the first that rejects it, with
// that rule's line written.
bool CheckNeed(const RuleReport& report, const Condition& need) {
  // The stored-value rules build their own report from the context and need index, so these two
  // values are passed on instead of `report`.
  const RuleContext& ctx = report.ctx();
  const int32_t need_index = report.need_index();
  // Order matters: a need stops at its first rejecting rule, so later rules, including the file
  // and registry reads below, never run for it. The scalar rules write their own failure line; the
  // three stored-value rules do not, so their lines are written here.
  if (!CheckDateWindow(report, need)) return false;
  if (!CheckLanguage(report, need)) return false;
  if (!CheckVersion(report, need)) return false;
  if (!CheckLicense(report, need)) return false;
  if (!CheckTrial(report, need)) return false;
  if (!CheckUsr(report, need)) return false;
  if (!CheckPopFlag(ctx, need.CheckList(), need_index)) {
    report.EngineLog(u"CheckPopFlag: False");
    return false;
  }
  if (!CheckDays(ctx, need.DaysList(), need_index)) {
    report.EngineLog(u"CheckDays: False");
    return false;
  }
  if (!CheckPID(ctx, need.PIDList(), need_index)) {
    report.EngineLog(u"CheckPID: False");
    return false;
  }
  return true;
}

// The value of `name` in the word list of a URL type text: the first word
// whose part before any "=" is `name` (any case) counts when it is exactly
// that name (its value then reads "1").
bool TypeListed(const std::vector<std::u16string>& words, std::u16string_view name) {
  for (const std::u16string& word : words) {
    const size_t equals = word.find(u'=');
    const std::u16string_view word_name = std::u16string_view(word).substr(0, equals);
    // Only the first word with a matching name decides. For "trial=0;trial" the name "trial"
    // matches "trial=0" first, which has an "=", so the answer is false.
    if (EqualsIgnoreCase(word_name, name)) return equals == std::u16string::npos;
  }
  return false;
}

}  // namespace

bool CheckNeeds(const RuleContext& ctx, const NeedList& needs, const IndexedBlockList* counters,
                NeedRecorder& recorder) {
  const RuleReport node_report(ctx, -1);
  // Runs only for HD with a counter entry; a false limit rejects the whole node before any need is
  // looked at.
  if (ctx.kind == EngineKind::kHd && counters != nullptr && !counters->empty() && !CheckLimitTotalNum(ctx, *counters)) {
    node_report.EngineLog(u"CheckLimitTotalNum: False");
    return false;
  }
  if (needs.empty()) {
    node_report.EngineLog(u"not Need");
    node_report.Verdict(u"Needs", -1, TraceOutcome::kFail, [] { return std::u16string(u"the node has no needs"); });
    return false;
  }
  for (size_t i = 0; i < needs.size(); ++i) {
    const RuleReport report(ctx, static_cast<int32_t>(i));
    Condition* need = needs[i].get();
    // Recorded before the null test, so an empty entry is reported as nullptr and then skipped. If
    // a need passes, it is the last one recorded.
    recorder.Record(need);
    const std::u16string number = DecimalText(static_cast<int64_t>(i) + 1);
    if (need == nullptr) {
      report.EngineLog(u"Need" + number + u" nil");
      continue;
    }
    report.EngineLog(u"Check Need" + number);
    if (CheckNeed(report, *need)) {
      report.Verdict(u"Needs", -1, TraceOutcome::kPass, [&] { return u"need " + number + u" admits the host"; });
      return true;
    }
  }
  node_report.EngineLog(u"Needs: False");
  node_report.Verdict(u"Needs", -1, TraceOutcome::kFail, [] { return std::u16string(u"every need failed"); });
  // The nullptr follows the last examined need, so after a full walk the recorder ends on nullptr
  // for a failed node and on the passing need otherwise.
  recorder.Record(nullptr);
  return false;
}

std::optional<double> LocalDateTimeNow() {
  const os::LocalDateTime now = os::Process().LocalNow();
  const std::optional<double> date = TryEncodeDate(now.year, now.month, now.day);
  const std::optional<double> time = TryEncodeTime(now.hour, now.minute, now.second, now.millisecond);
  // Both parts must encode. The sum takes the day as the integer part and the time of day as the
  // fraction, and the fraction moves away from zero on negative days: date -2 and time 0.25 give
  // -2.25.
  if (!date || !time) return std::nullopt;
  // Days before 1899-12-30 count back with their time of day added.
  return *date >= 0 ? *date + *time : *date - *time;
}

int32_t GetToday(const EngineBase& engine) {
  const os::LocalDateTime now = os::Process().LocalNow();
  const std::optional<double> date = TryEncodeDate(now.year, now.month, now.day);
  if (!date) {
    engine.WriteLog(u"GetToday Error");
    return 0;
  }
  const auto today = static_cast<int32_t>(*date);
  engine.WriteLog(u"GetToday: " + DecimalText(today));
  return today;
}

double GetSafeNow(const EngineBase& engine) {
  if (std::optional<double> now = LocalDateTimeNow()) return *now;
  engine.WriteLog(u"Except: GetSafeNow");
  return kFallbackNow;
}

std::u16string GetUrlType(const HostSettings& host, const UrlBlock* url) {
  if (url == nullptr || url->TypeList().empty() || url->TypeList()[0] == nullptr) return {};
  // Words are split on ";" with SplitText's quoting rules, so a quoted word may hold a ";".
  const std::vector<std::u16string> words = SplitText(url->TypeList()[0]->GetString(), u';');
  if (words.empty()) return {};
  const auto pick = [&](std::u16string_view word) {
    return TypeListed(words, word) ? std::u16string(word) : std::u16string();
  };
  // Each licence code is tied to the words it may answer, and a word counts only when TypeListed
  // finds it bare, with no "=". Codes 5 and 6 prefer their specific word and fall back to "exp".
  switch (host.licence) {
    case 1:
      return pick(u"free");
    case 2:
    case 7:
      return pick(u"trial");
    case 4:
      return pick(u"lifetime");
    case 5:
      return TypeListed(words, u"proexp") ? std::u16string(u"proexp") : pick(u"exp");
    case 6:
      return TypeListed(words, u"gaexp") ? std::u16string(u"gaexp") : pick(u"exp");
    default:
      return {};
  }
}

std::u16string GetProductCode(int32_t product) {
  static constexpr std::array<std::u16string_view, 6> kWords = {u"kal", u"vor", u"xu", u"ze", u"wy", u"pex"};
  if (product < 0 || product >= static_cast<int32_t>(kWords.size())) return {};
  return std::u16string(kWords[static_cast<size_t>(product)]);
}

}  // namespace zvxpp
