/*
 * Tests CheckNeeds, which tries a node's Condition needs in order against host fields and the
 * engine clock. For each rejection it logs a line, and it reports every need it examines to a
 * NeedRecorder. It also tests the clock helpers, GetUrlType and GetProductCode. Each case runs in
 * a fresh RuleEngine under a LogCapture and compares the exact log lines written after a mark. A
 * pass/fail result alone would hide which rule decided.
 */
#include "engine/rules/check_needs.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/utf.h"
#include "engine/rules/rule_report.h"
#include "platform/ini_file.h"
#include "rules_fixture.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

using testing::HostFields;
using testing::LinesSince;
using testing::LogCapture;
using testing::RuleEngine;
using Lines = std::vector<std::u16string>;

// Keeps every pointer handed to Record in call order, nullptr included, so that tests can compare
// the whole sequence.
class Recorder : public NeedRecorder {
 public:
  void Record(Condition* need) override { calls.push_back(need); }
  std::vector<Condition*> calls;
};

// As the cases below show, a default Condition admits licences 1, 5 and 6 and refuses 0 and 2 with
// a "not License" line.
std::unique_ptr<Condition> OpenNeed() { return std::make_unique<Condition>(); }

// Fills the whole area with 0xFF and then writes the codes at its front, so 0xFF marks the unused
// slots. `codes` must not be longer than the span, or std::copy writes past it.
void SetList(std::span<uint8_t> area, const std::vector<uint8_t>& codes) {
  std::fill(area.begin(), area.end(), uint8_t{0xFF});
  std::copy(codes.begin(), codes.end(), area.begin());
}

// Today is day 45292 in every case.
struct SequenceCase {
  const char* what;
  EngineKind kind;
  // Host fields left out keep the HostFields defaults; the first case shows that those defaults
  // pass an open need.
  HostFields host;
  // Edits the single need before the check; `none` leaves it open.
  std::function<void(Condition&)> shape;
  bool pass;
  Lines lines;  // after "Check Need1"
};

TEST(CheckNeedsTest, EachRuleRejectsWithItsLine) {
  // Sets window 1 enabled with its first and last day. As the cases show, a last day of 0 means no
  // upper bound: (0, 0) passes while (0, 45291) fails.
  const auto window1 = [](uint32_t s, uint32_t e) {
    return [=](Condition& n) {
      n.window1_enabled_ = 1;
      n.window1_first_day_ = s;
      n.window1_last_day_ = e;
    };
  };
  const auto window2 = [](uint32_t s, uint32_t e) {
    return [=](Condition& n) {
      n.window2_enabled_ = 1;
      n.window2_first_day_ = s;
      n.window2_last_day_ = e;
    };
  };
  // Sets the licence list, then SetTrial(days, type). With type 2, trial day 29 of 30 passes and
  // 30 fails. With type 1, both 29 of 30 and -5 against 0xFFFFFF fail. Type 7 imposes nothing.
  const auto trial = [](std::vector<uint8_t> licences, uint32_t days, uint32_t type) {
    return [=](Condition& n) {
      SetList(n.licences_, licences);
      n.SetTrial(days, type);
    };
  };
  const auto none = [](Condition&) {};
  const EngineKind pm = EngineKind::kPm;
  const EngineKind hd = EngineKind::kHd;
  // The language picks the window: an "en" host checks only window 1, while "de" checks only
  // window 2, and so does "DE". A bound of 0x80000000 is logged as 2147483648, so bounds compare
  // unsigned and cannot wrap negative. Version "300.1" is matched by its major part, listed as
  // code 44.
  const SequenceCase cases[] = {
      {"an open need admits licence 1", pm, {}, none, true, {}},
      {"an open need admits licence 6", hd, {.license = 6}, none, true, {}},
      {"an open need refuses licence 0", pm, {.license = 0}, none, false, {u"not License: 0", u"Needs: False"}},
      {"an open need refuses licence 2", hd, {.license = 2}, none, false, {u"not License: 2", u"Needs: False"}},
      {"window 1 not begun",
       pm,
       {},
       window1(45293, 0),
       false,
       {u"en check stime1", u"s1[45293] > Today[45292]", u"Needs: False"}},
      {"window 1 over",
       pm,
       {},
       window1(0, 45291),
       false,
       {u"en check stime1", u"Today[45292] > s2[45291]", u"Needs: False"}},
      {"window 1 of today only", pm, {}, window1(45292, 45292), true, {u"en check stime1"}},
      {"window 1 unbounded", pm, {}, window1(0, 0), true, {u"en check stime1"}},
      {"window bounds past 2^31",
       pm,
       {},
       window1(0x80000000u, 0),
       false,
       {u"en check stime1", u"s1[2147483648] > Today[45292]", u"Needs: False"}},
      {"an en host ignores window 2", pm, {}, window2(0, 1), true, {}},
      {"a de host checks window 2",
       pm,
       {.lan = u"de"},
       window2(0, 1),
       false,
       {u"de check stime2", u"Today[45292] > s2[1]", u"Needs: False"}},
      {"a de host ignores window 1", pm, {.lan = u"DE"}, window1(0, 1), true, {}},
      {"language outside the mask",
       pm,
       {.lan = u"de"},
       [](Condition& n) { n.languages_ = 0x1; },
       false,
       {u"not CusLan: de", u"Needs: False"}},
      {"jp is bit 5", hd, {.lan = u"jp"}, [](Condition& n) { n.languages_ = 0x20; }, true, {}},
      {"version 300 is listed as 44",
       pm,
       {.version = u"300.1"},
       [](Condition& n) { SetList(n.versions_, {44}); },
       true,
       {}},
      {"version not listed",
       pm,
       {.version = u"300.1"},
       [](Condition& n) {
         SetList(n.versions_, {43, 45});
       },
       false,
       {u"not Version: 300", u"Needs: False"}},
      {"user kind not listed",
       pm,
       {.usr = 2},
       [](Condition& n) {
         SetList(n.users_, {0, 1});
       },
       false,
       {u"not Usr: 2", u"Needs: False"}},
      {"user kind -1 is no listed code",
       hd,
       {.usr = -1},
       [](Condition& n) {
         SetList(n.users_, {0, 1});
       },
       false,
       {u"not Usr: -1", u"Needs: False"}},
      {"trial below the count", pm, {.license = 2, .trial_day = 29}, trial({2}, 30, 2), true, {}},
      {"trial at the count",
       pm,
       {.license = 2, .trial_day = 30},
       trial({2}, 30, 2),
       false,
       {u"[Trial Days False] TrialDay[30]", u"Needs: False"}},
      {"trial at least the count",
       hd,
       {.license = 2, .trial_day = 29},
       trial({2}, 30, 1),
       false,
       {u"[Trial Days False] TrialDay[29]", u"Needs: False"}},
      {"trial of another type", pm, {.license = 2, .trial_day = 99}, trial({2}, 30, 7), true, {}},
      {"negative trial days against the largest count",
       hd,
       {.license = 2, .trial_day = -5},
       trial({2}, 0xFFFFFF, 1),
       false,
       {u"[Trial Days False] TrialDay[-5]", u"Needs: False"}},
      {"PM skips the trial for licence 8", pm, {.license = 8, .trial_day = 30}, trial({8}, 30, 2), true, {}},
      {"HD applies the trial for licence 8",
       hd,
       {.license = 8, .trial_day = 30},
       trial({8}, 30, 2),
       false,
       {u"[Trial Days False] TrialDay[30]", u"Needs: False"}},
  };
  // Each case gets its own LogCapture and engine, so its lines start at index 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    RuleEngine engine(c.kind, c.host);
    NeedList needs;
    // The single need sits at index 0 but is logged as "Need1"; log numbering starts at one.
    needs.push_back(OpenNeed());
    c.shape(*needs[0]);
    Recorder recorder;
    EXPECT_EQ(CheckNeeds(engine.ctx(), needs, nullptr, recorder), c.pass);
    Lines expected = {u"Check Need1"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(LinesSince(log, 0), expected);
    // The recorder always receives the need itself. A failing check then appends a nullptr, so
    // rejection is visible in the recorded sequence as well as in the return value.
    std::vector<Condition*> recorded = {needs[0].get()};
    if (!c.pass) recorded.push_back(nullptr);
    EXPECT_EQ(recorder.calls, recorded);
  }
}

// Licence 5: need 0 lists only licence 1, the empty slot is logged as nil, and the open need 2
// admits 5.
TEST(CheckNeedsTest, NeedsAreTriedInOrderAndTheRecorderFollows) {
  LogCapture log;
  RuleEngine engine(EngineKind::kPm, {.license = 5});
  NeedList needs;
  needs.push_back(OpenNeed());
  needs.push_back(nullptr);  // an empty entry
  needs.push_back(OpenNeed());
  needs.push_back(OpenNeed());
  SetList(needs[0]->licences_, {1});
  Recorder recorder;
  EXPECT_TRUE(CheckNeeds(engine.ctx(), needs, nullptr, recorder));
  EXPECT_EQ(recorder.calls, (std::vector<Condition*>{needs[0].get(), nullptr, needs[2].get()}))
      << "the passing need is the last one recorded; later needs are not examined";
  EXPECT_EQ(LinesSince(log, 0), (Lines{u"Check Need1", u"not License: 5", u"Need2 nil", u"Check Need3"}));

  // With every real need now limited to licence 1, all four are examined. The recorder gets a
  // nullptr for the empty slot and another at the end for the overall failure.
  SetList(needs[2]->licences_, {1});
  SetList(needs[3]->licences_, {1});
  size_t mark = log.Lines().size();
  recorder.calls.clear();
  EXPECT_FALSE(CheckNeeds(engine.ctx(), needs, nullptr, recorder));
  EXPECT_EQ(recorder.calls, (std::vector<Condition*>{needs[0].get(), nullptr, needs[2].get(), needs[3].get(), nullptr}));
  // Passing false keeps the "[(PM)ZVXPP.dll] --- " prefix each line carries, which the earlier
  // comparisons strip.
  EXPECT_EQ(LinesSince(log, mark, false),
            (Lines{u"[(PM)ZVXPP.dll] --- Check Need1", u"[(PM)ZVXPP.dll] --- not License: 5",
                   u"[(PM)ZVXPP.dll] --- Need2 nil", u"[(PM)ZVXPP.dll] --- Check Need3",
                   u"[(PM)ZVXPP.dll] --- not License: 5", u"[(PM)ZVXPP.dll] --- Check Need4",
                   u"[(PM)ZVXPP.dll] --- not License: 5", u"[(PM)ZVXPP.dll] --- Needs: False"}));
}

TEST(CheckNeedsTest, NodeLevelRejectionsLeaveTheRecorderAlone) {
  LogCapture log;
  testing::TempDir dir;
  RuleEngine hd(EngineKind::kHd);
  Recorder recorder;
  NeedList none;
  // An empty need list fails at once with "not Need", before any need could be recorded.
  EXPECT_FALSE(CheckNeeds(hd.ctx(), none, nullptr, recorder));
  EXPECT_EQ(LinesSince(log, 0, false), (Lines{u"[ZVXPP.dll] --- not Need"}));

  // A counter already at its limit rejects the node before any need.
  IniFile(dir.File("count.ini")).WriteString(u"Count", u"Total", u"3");
  // The entry names the ini file, section and key, joined by ';', and pairs them with 3. The
  // stored count written just above is also 3, which is the limit state this check rejects.
  IndexedBlockList counters = testing::Entries({{dir.File("count.ini") + u";Count;Total", 3}});
  NeedList needs;
  needs.push_back(OpenNeed());
  size_t mark = log.Lines().size();
  EXPECT_FALSE(CheckNeeds(hd.ctx(), needs, &counters, recorder));
  Lines lines = LinesSince(log, mark, false);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), u"[ZVXPP.dll] --- CheckLimitTotalNum: False");
  // The counter rejection happens before any need, so Record is never called.
  EXPECT_TRUE(recorder.calls.empty());

  // The PM engine has no counter limit.
  RuleEngine pm(EngineKind::kPm);
  // The same counters and needs pass under PM, so the counter check is HD-only.
  EXPECT_TRUE(CheckNeeds(pm.ctx(), needs, &counters, recorder));
}

class Collect : public TraceObserver {
 public:
  // Formats each verdict as rule/need index/outcome number; the need index here is zero-based,
  // unlike the "NeedN" log lines.
  void OnVerdict(const TraceVerdict& v) override {
    seen.push_back(std::u16string(v.rule) + u"/" + DecimalText(v.need_index) + u"/" +
                   DecimalText(static_cast<int>(v.outcome)));
  }
  std::vector<std::u16string> seen;
};

// Need 0 is open and is rejected on licence 2 (License outcome 1). Need 1 lists licence 2, enables
// window 2 for the "de" host, and gives a type-2 trial of 5 against day 3, so it passes every rule
// (outcome 0). Need 0 shows no CheckStime verdict because neither window is enabled on it.
TEST(CheckNeedsTest, AnObserverSeesTheVerdictsAndTheLogStaysTheSame) {
  const auto run = [](TraceObserver* observer) {
    LogCapture log;
    RuleEngine engine(EngineKind::kPm, {.lan = u"de", .license = 2, .trial_day = 3});
    engine.ctx().trace = observer;
    NeedList needs;
    needs.push_back(OpenNeed());
    needs.push_back(OpenNeed());
    SetList(needs[1]->licences_, {2});
    needs[1]->window2_enabled_ = 1;
    needs[1]->SetTrial(5, 2);
    Recorder recorder;
    EXPECT_TRUE(CheckNeeds(engine.ctx(), needs, nullptr, recorder));
    return log.Lines();
  };
  Collect observer;
  // Running twice with and without the observer checks that tracing never changes what is logged.
  EXPECT_EQ(run(&observer), run(nullptr));
  EXPECT_EQ(observer.seen,
            (Lines{u"Version/0/0", u"License/0/1", u"CheckStime/1/0", u"Version/1/0", u"License/1/0", u"Trial/1/0",
                   u"Usr/1/0", u"CheckPopFlag/1/0", u"CheckDays/1/0", u"CheckPID/1/0", u"Needs/1/0"}));
}

TEST(ClockTest, TodayAndNowFromTheLocalClock) {
  LogCapture log;
  RuleEngine engine(EngineKind::kHd);
  // Day numbers count from the same epoch as the 45292 used above. 18:00 adds 18/24 = 0.75 of a
  // day, giving 45292.75.
  log.os().now = os::LocalDateTime{2024, 1, 1, 18, 0, 0, 0};
  EXPECT_EQ(GetToday(*engine.ctx().engine), 45292);
  EXPECT_DOUBLE_EQ(GetSafeNow(*engine.ctx().engine), 45292.75);
  // Month 13 is no valid date: GetToday logs an error and returns 0, and GetSafeNow logs an
  // exception and returns 44500.0.
  log.os().now = os::LocalDateTime{2024, 13, 1, 0, 0, 0, 0};  // no date
  EXPECT_EQ(GetToday(*engine.ctx().engine), 0);
  EXPECT_DOUBLE_EQ(GetSafeNow(*engine.ctx().engine), 44500.0);
  EXPECT_EQ(LinesSince(log, 0, false), (Lines{u"[ZVXPP.dll] --- GetToday: 45292", u"[ZVXPP.dll] --- GetToday Error",
                                              u"[ZVXPP.dll] --- Except: GetSafeNow"}));
}

// The type entry holds ';'-separated words, and the licence picks one. Licence 5 gives exp or
// proexp, 6 gives gaexp, 1 free, 7 trial and 4 lifetime. Licence 3, a word the list lacks, an
// empty list, a block with no types and a null block all give an empty string.
TEST(UrlTypeTest, WordByLicenceKind) {
  struct Case {
    std::u16string types;
    int32_t license;
    std::u16string word;
  } cases[] = {
      {u"Exp;GAEXP", 5, u"exp"},
      {u"Exp;GAEXP", 6, u"gaexp"},
      {u"Exp;GAEXP", 3, u""},
      {u"proexp;exp", 5, u"proexp"},
      {u"free;trial;lifetime", 1, u"free"},
      {u"free;trial;lifetime", 7, u"trial"},
      {u"free;trial;lifetime", 4, u"lifetime"},
      {u"trial", 1, u""},
      {u"free=0;free", 1, u""},  // the first "free" line has the value 0=1
      {u"", 1, u""},
  };
  for (const auto& c : cases) {
    UrlBlock url;
    // GetType(0, true) creates type entry 0, and ToBytes stores the list text under key 0.
    url.GetType(0, true)->ToBytes(c.types, 0);
    HostSettings host;
    host.licence = c.license;
    EXPECT_EQ(GetUrlType(host, &url), c.word) << Utf16ToUtf8(c.types) << " / " << c.license;
  }
  HostSettings host;
  host.licence = 1;
  UrlBlock no_types;
  EXPECT_EQ(GetUrlType(host, &no_types), u"");
  EXPECT_EQ(GetUrlType(host, nullptr), u"");
}

TEST(ProductCodeTest, WordsOfTheSixProducts) {
  // Only indices 0 to 5 name a product; 6 and -1 fall outside and give an empty string.
  EXPECT_EQ(GetProductCode(0), u"kal");
  EXPECT_EQ(GetProductCode(5), u"pex");
  EXPECT_EQ(GetProductCode(6), u"");
  EXPECT_EQ(GetProductCode(-1), u"");
}

}  // namespace
}  // namespace zvxpp
