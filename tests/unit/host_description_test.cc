/*
 * Tests how a host's name=value lines are read: case-insensitive NameValueList lookup and update,
 * ResultLines appending results, ReadHostDescription for both engine kinds, and the integer,
 * language and version rules. Text fields travel as decimal addresses of UTF-16 strings. The tests
 * build such numbers from live strings and from a guarded page to show which numbers are read as
 * memory. For a number that is no readable text, PM falls back to fixed defaults and HD keeps the
 * line's own text.
 */
#include "interface/host_description.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/numbers.h"
#include "engine/engine_base.h"
#include "interface/name_value_list.h"
#include "support/os_test_seam.h"

namespace zvxpp {
namespace {

// Writes the address of the string's buffer as decimal UTF-16 digits. The string must outlive
// every read of the list holding that address.
std::u16string Address(const std::u16string& text) {
  auto value = reinterpret_cast<intptr_t>(text.c_str());
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

TEST(NameValueListTest, FirstMatchAnyCaseAndTheResultLineRule) {
  NameValueList list;
  list.lines = {u"Alpha=1", u"noequals", u"alpha=2", u"beta="};
  // Names match in any case, and the first matching line wins over "alpha=2".
  EXPECT_EQ(ValueOf(list, u"ALPHA"), u"1");
  // An empty value and a missing name both read as empty text; only FindName tells them apart.
  EXPECT_EQ(ValueOf(list, u"beta"), u"");
  EXPECT_EQ(ValueOf(list, u"gamma"), u"");
  EXPECT_FALSE(FindName(list, u"noequals").has_value());
  // The first match is rewritten in place with the caller's spelling of the name, and the value
  // may hold '='. An unknown name is appended as the new last line.
  SetValue(list, u"alpha", u"x=y");
  SetValue(list, u"gamma", u"3");
  EXPECT_EQ(list.lines, (std::vector<std::u16string>{u"alpha=x=y", u"noequals", u"alpha=2", u"beta=", u"gamma=3"}));
  EXPECT_EQ(ValueOf(list, u"alpha"), u"x=y");
  // The name part ends at the first '=': neither a prefix of it nor a
  // name running past it matches.
  EXPECT_FALSE(FindName(list, u"alph").has_value());
  EXPECT_FALSE(FindName(list, u"alpha=x").has_value());
  EXPECT_EQ(FindName(list, u"BETA"), std::optional<size_t>(3));
}

TEST(NameValueListTest, ResultLinesAppendNameEqualsValue) {
  NameValueList list;
  list.lines = {u"kept=1"};
  ResultLines out(list, 2);
  // Name parts are joined with no separator, giving "len_close_normal".
  out.Decimal({u"len_", u"close_", u"normal"}, -1);
  out.Decimal({u"min"}, INT64_MIN);
  out.Decimal({u"max"}, UINT32_MAX);
  out.Bool({u"bBold"}, true);
  out.Bool({u"bItalic"}, false);
  out.Text({u"", u"t"}, u"a=b");
  const std::u16string text = u"x";
  out.Address({u"p"}, text.c_str());
  // Results are only appended, after the line already there.
  EXPECT_EQ(list.lines, (std::vector<std::u16string>{u"kept=1", u"len_close_normal=-1", u"min=-9223372036854775808",
                                                     u"max=4294967295", u"bBold=True", u"bItalic=False", u"t=a=b",
                                                     u"p=" + Address(text)}));
}

TEST(HostDescriptionTest, NumbersAndTheirDefaults) {
  NameValueList list;
  list.lines = {u"nPt=3", u"nLicense=abc", u"nUsr=-7", u"nTrialDay=+12"};
  for (EngineKind kind : {EngineKind::kPm, EngineKind::kHd}) {
    HostDescription d = ReadHostDescription(&list, kind);
    EXPECT_EQ(d.product_type, 3);
    // "abc" is no integer, so licence keeps its default of 1.
    EXPECT_EQ(d.licence, 1);
    EXPECT_EQ(d.trial_days, 12);
    EXPECT_EQ(d.user_kind, -7);
    HostDescription empty = ReadHostDescription(nullptr, kind);
    EXPECT_EQ(empty.product_type, 0);
    EXPECT_EQ(empty.licence, 1);
    EXPECT_EQ(empty.trial_days, -1);
    EXPECT_EQ(empty.user_kind, 0);
  }
}

// A text that is no address: PM takes its default, HD the line's own text.
TEST(HostDescriptionTest, TextsTravelAsAddressesAndEachFamilyFallsBackItsOwnWay) {
  std::u16string lan = u"DE";
  NameValueList list;
  list.lines = {u"sLan=" + Address(lan), u"sInsur=0", u"sVersion=de"};
  HostDescription pm = ReadHostDescription(&list, EngineKind::kPm);
  EXPECT_EQ(pm.language, u"DE");
  // Zero is no readable address, so PM uses its default "other" and HD keeps "0".
  EXPECT_EQ(pm.insur, u"other");
  EXPECT_EQ(pm.version, u"1.0.0.0");
  HostDescription hd = ReadHostDescription(&list, EngineKind::kHd);
  EXPECT_EQ(hd.language, u"DE");
  EXPECT_EQ(hd.insur, u"0");
  EXPECT_EQ(hd.version, u"de");
  HostDescription pm_empty = ReadHostDescription(nullptr, EngineKind::kPm);
  EXPECT_EQ(pm_empty.language, u"en");
  HostDescription hd_empty = ReadHostDescription(nullptr, EngineKind::kHd);
  EXPECT_EQ(hd_empty.language, u"");
}

std::u16string Decimal(intptr_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// A careless host hands numbers where addresses belong: none of them is read
// as memory, so PM takes its default and HD the line's own text.
TEST(HostDescriptionTest, NumbersThatAreNoReadableTextAreNotAddresses) {
  testing::GuardedPage page;
  // A text whose terminator lies in the inaccessible page.
  auto* cut = reinterpret_cast<char16_t*>(page.readable_end()) - 2;
  cut[0] = u'e';
  cut[1] = u'n';
  // A text whose terminator lies just before it: read up to there.
  auto* last = reinterpret_cast<char16_t*>(page.readable_end()) - 3;
  const std::u16string too_long(40000, u'x');  // no terminator within the bound
  // Small numbers, numbers past any user address, the guard page itself, and unterminated or
  // overlong texts.
  const std::u16string values[] = {
      u"1033",
      u"7",
      u"-1",
      u"12345",
      u"65535",
      u"140737488355328",
      u"72057594037927936",
      u"9223372036854775807",
      u"-9223372036854775808",
      Decimal(reinterpret_cast<intptr_t>(cut)),
      Decimal(reinterpret_cast<intptr_t>(page.readable_end())),
      Decimal(reinterpret_cast<intptr_t>(too_long.c_str())),
  };
  for (const std::u16string& value : values) {
    SCOPED_TRACE(std::string(value.begin(), value.end()));
    NameValueList list;
    list.lines = {u"sInsur=" + value, u"sLan=" + value, u"sVersion=" + value};
    HostDescription pm = ReadHostDescription(&list, EngineKind::kPm);
    EXPECT_EQ(pm.insur, u"other");
    EXPECT_EQ(pm.language, u"en");
    EXPECT_EQ(pm.version, u"1.0.0.0");
    HostDescription hd = ReadHostDescription(&list, EngineKind::kHd);
    EXPECT_EQ(hd.insur, value);
    EXPECT_EQ(hd.language, value);
    EXPECT_EQ(hd.version, value);
  }
  // last[1] and last[2] are cut[0] and cut[1], so writing "de" and its terminator destroys the cut
  // text. That is why this waits until the loop is done with it.
  last[0] = u'd';
  last[1] = u'e';
  last[2] = 0;
  // With too_long this bounds the read: 32768 characters are accepted and 40000 are not.
  const std::u16string longest(32768, u'y');
  for (auto [address, text] : {std::pair{Decimal(reinterpret_cast<intptr_t>(last)), std::u16string(u"de")},
                               std::pair{Decimal(reinterpret_cast<intptr_t>(longest.c_str())), longest}}) {
    NameValueList list;
    list.lines = {u"sLan=" + address};
    EXPECT_EQ(ReadHostDescription(&list, EngineKind::kPm).language, text);
  }
}

// Only an optional sign and decimal digits that fit in 32 signed bits pass. 2147483648 is
// rejected, as are spaces, hex, a lone or double sign and a point.
TEST(IntegerTextTest, StrictDecimal) {
  struct Case {
    std::u16string text;
    std::optional<int32_t> value;
  } cases[] = {{u"0", 0},           {u"-5", -5},        {u"+5", 5},          {u"2147483647", 2147483647},
               {u"2147483648", {}}, {u"", {}},          {u" 5", {}},         {u"5 ", {}},
               {u"0x10", {}},       {u"+-5", {}},       {u"-", {}},          {u"1.5", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParseInteger32(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

// Known codes keep their text as given, case included, and set an index. Unknown or empty codes
// become "en" with index 0.
TEST(ProductInfoTest, LanguageRules) {
  struct Case {
    std::u16string lan;
    std::u16string cus_lan;
    int index;
  } cases[] = {{u"DE", u"DE", 1}, {u"zh", u"en", 0}, {u"ar", u"ar", 10}, {u"", u"en", 0}, {u"Jp", u"Jp", 5}};
  for (const auto& c : cases) {
    HostSettings settings;
    ApplyLanguageAndVersion(c.lan, u"", settings);
    EXPECT_EQ(settings.custom_language, c.cus_lan);
    EXPECT_EQ(settings.language, c.index);
  }
}

TEST(ProductInfoTest, VersionRules) {
  struct Case {
    std::u16string version;
    std::u16string kept;
    int32_t major;
    std::u16string two;
  } cases[] = {
      {u"12.3.4.5", u"12.3.4.5", 12, u"12.3"}, {u".5", u".5", 1, u".5"},  {u"7", u"7", 1, u"1.0"},
      {u"", u"1.0.0.0", 1, u"1.0"},           {u"x.2", u"x.2", 1, u"x.2"}, {u"3.", u"3.", 3, u"3."},
  };
  for (const auto& c : cases) {
    HostSettings settings;
    ApplyLanguageAndVersion(u"en", c.version, settings);
    EXPECT_EQ(settings.version_text, c.kept);
    EXPECT_EQ(settings.host_major_version, c.major);
    EXPECT_EQ(settings.version_rest, c.two);
  }
}

}  // namespace
}  // namespace zvxpp
