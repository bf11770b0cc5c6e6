// The rules in words: what a need admits as tools show it must be what the
// checks decide.
#include <gtest/gtest.h>

#include <set>

#include "base/utf.h"
#include "engine/rules/scalar_rules.h"
#include "rules_fixture.h"

namespace zvxpp {
namespace {

using testing::LogCapture;
using testing::RuleEngine;

// The codes named at the start of a code-list text ("1, 5, 6 (the list is
// empty)"); none for "any".
std::optional<std::set<int>> NamedCodes(const std::u16string& text) {
  // "any" means there is no restriction, returned as nullopt so that every code passes.
  if (text == u"any") return std::nullopt;
  std::set<int> codes;
  // Only the text before " (" is parsed, so "1, 5, 6 (the list is empty)" yields {1, 5, 6}.
  const std::string ascii = Utf16ToUtf8(text.substr(0, text.find(u" (")));
  for (size_t at = 0; at < ascii.size();) {
    size_t used = 0;
    // stoi reports how many characters it consumed, and two more skip ", ". For "2, 5": 2 uses 1
    // character, at becomes 3, 5 is read, and at becomes 6, past the end.
    codes.insert(std::stoi(ascii.substr(at), &used));
    at += used + 2;  // ", "
  }
  return codes;
}

// For codes 0..19, the codes named in the text, the rule's check and AdmitsCode must all agree on
// which codes are admitted.
TEST(RuleDescriptionTest, CodeListTextNamesExactlyTheCodesTheCheckAdmits) {
  LogCapture log;
  const struct {
    const CodeListRule& rule;
    bool (*check)(const RuleReport&, const Condition&);
    std::vector<uint8_t> list;
    std::u16string text;
  } cases[] = {
      {kLicenseRule, CheckLicense, {}, u"1, 5, 6 (the list is empty)"},
      {kLicenseRule, CheckLicense, {2, 5}, u"2, 5"},
      {kVersionRule, CheckVersion, {}, u"any"},
      {kVersionRule, CheckVersion, {12}, u"12"},
      {kUsrRule, CheckUsr, {0, 3}, u"0, 3"},
  };
  for (const auto& c : cases) {
    Condition need;
    // codes() exposes the condition's fixed storage read-only; the cast lets the test write the
    // list straight into it. An empty list leaves the storage as a new Condition has it.
    const std::span<uint8_t> area(const_cast<uint8_t*>(c.rule.codes(need).data()), c.rule.codes(need).size());
    std::copy(c.list.begin(), c.list.end(), area.begin());
    const std::u16string text = AdmittedCodesText(c.rule, need);
    EXPECT_EQ(text, c.text);
    const std::optional<std::set<int>> named = NamedCodes(text);
    for (int code = 0; code < 20; ++code) {
      // Each code gets its own engine, with version "code.0" and the licence and user kinds set to
      // that code.
      RuleEngine engine(EngineKind::kPm,
                        {.version = u"" + AsciiToUtf16(std::to_string(code)) + u".0", .license = code, .usr = code});
      const bool admitted = c.check(RuleReport(engine.ctx(), 0), need);
      EXPECT_EQ(admitted, !named || named->contains(code)) << Utf16ToUtf8(c.rule.name) << " " << code;
      EXPECT_EQ(admitted, AdmitsCode(c.rule, need, code));
    }
  }
}

TEST(RuleDescriptionTest, EveryRuleOfANeedInTheEnginesOrder) {
  Condition need;
  need.window1_enabled_ = 1;
  need.window1_first_day_ = 45292;  // 2024-01-01
  need.window1_last_day_ = 0;
  need.window2_enabled_ = 2;  // not 1: no window
  need.languages_ = 0;
  need.SetTrial(30, 1);
  need.CheckList() = testing::Entries({{u"%APPDATA%\\m.ini;S;Seen", 0},
                                       {u"%APPDATA%\\m.ini;S;Kind=pro", 1},
                                       {u"%APPDATA%\\m.ini;S;N;1;5", 1},
                                       {u"%APPDATA%\\m.ini;S;Seen", 7},
                                       {u"too;short", 1}});
  need.DaysList() = testing::Entries({{u"HKEY_CURRENT_USER;Software\\V;Installed;7", 0x21}});
  need.PIDList() = testing::Entries({{u"m.ini;S;PID", 0}});
  std::vector<std::u16string> lines;
  // Rules that are not per entry carry a negative entry and print no number.
  for (const RuleText& rule : DescribeNeed(need, EngineKind::kHd)) {
    lines.push_back(rule.rule + (rule.entry >= 0 ? u" " + AsciiToUtf16(std::to_string(rule.entry)) : u"") + u": " +
                    rule.text);
  }
  EXPECT_EQ(lines, (std::vector<std::u16string>{
                       u"CheckStime: English hosts: from 2024-01-01 to any day",
                       u"CheckStime: other languages: no window",
                       u"Lang: every language",
                       u"Version: versions: any",
                       u"License: licence kinds: 1, 5, 6 (the list is empty)",
                       u"Trial: licence kinds 2, 8, 10, 12, 14, 16: at least 30 trial days",
                       u"Usr: user kinds: any",
                       u"CheckPopFlag 0: %APPDATA%\\m.ini [S] Seen is absent",
                       u"CheckPopFlag 1: %APPDATA%\\m.ini [S] Kind equals \"pro\"",
                       u"CheckPopFlag 2: %APPDATA%\\m.ini [S] N holds a number in 1..5 (false while no number is "
                       u"stored)",
                       u"CheckPopFlag 3: code 7: the entry is always false",
                       u"CheckPopFlag 4: skipped: a location, section and key are needed",
                       u"CheckDays 0: minutes since the date in HKEY_CURRENT_USER [Software\\V] Installed > 7 "
                       u"(skipped while nothing is stored)",
                       u"CheckPID 0: the process id in m.ini [S] PID is another process (false while none is stored)",
                   }));
  // The PM engine names fewer licence kinds in the trial rule than the HD engine does above.
  need.languages_ = 0x3 | (1u << 20);
  EXPECT_EQ(DescribeNeed(need, EngineKind::kPm)[2].text, u"en, de, bit 20 (no language)");
  EXPECT_EQ(DescribeNeed(need, EngineKind::kPm)[5].text, u"licence kinds 2: at least 30 trial days");
}

}  // namespace
}  // namespace zvxpp
