/*
 * Round-trips Condition records through bytes built by testing::WriteNeed, then checks the rules
 * for its fixed code areas, trial days, text form and lists. Each parse test writes a NeedFixture,
 * parses it from a ReadStream, expects the stream at its end, and expects SavedBytes to give back
 * the input exactly, so the parser and the writer must agree field by field. Unused bytes of a
 * code area hold 255, which ends its list. The membership, text and trial tests edit the public
 * arrays directly instead of parsing.
 */
#include <gtest/gtest.h>

#include "container/condition.h"
#include "support/block_io.h"
#include "support/config_builder.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;
using testing::NeedFixture;

// Serializes the fixture with the shared test writer, so every test here builds its bytes with
// that one layout.
std::vector<uint8_t> NeedBytes(const NeedFixture& fixture) {
  ByteBuilder out;
  testing::WriteNeed(out, fixture);
  return out.bytes();
}

// Builds a fixed-size code area: the head, then 255 up to size. For example, AreaBytes({2, 3}, 21)
// gives 2, 3 and nineteen 255 bytes.
std::vector<uint8_t> AreaBytes(std::initializer_list<uint8_t> head, size_t size) {
  std::vector<uint8_t> area(head);
  area.resize(size, 0xFF);
  return area;
}

TEST(NeedTest, ParsesTheDocumentedLayoutAndWritesItBack) {
  NeedFixture fixture;
  fixture.stime_enable = 1;
  fixture.stime1 = 45292;
  fixture.etime1 = 45300;
  fixture.stime_enable2 = 1;
  fixture.stime2 = 1;
  fixture.etime2 = 0xA1B2C3D4;
  fixture.lang = 0x405;
  fixture.version = AreaBytes({10, 11, 12}, 32);
  fixture.license = AreaBytes({2, 3}, 21);
  fixture.trial = {0x70, 0x11, 0x01, 2};
  fixture.usr = {0, 1, 2, 3};
  fixture.full_screen = 0x01020304;
  fixture.delay_time = 99;
  fixture.zvx_promote = 7;
  // Each of the eight lists gets two entries: flag i with data {i, 'x'}, and flag i + 1 with no
  // data, so an empty entry is round-tripped too.
  for (uint8_t i = 0; i < 8; ++i) fixture.lists[i] = {{i, {i, 'x'}}, {uint32_t{i} + 1, {}}};
  fixture.tip_pop_window = 9;
  auto bytes = NeedBytes(fixture);

  ReadStream stream(bytes);
  Condition need;
  need.Parse(stream);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(need.Stime1Enable(), 1);
  EXPECT_EQ(need.Stime1(), 45292u);
  EXPECT_EQ(need.Etime1(), 45300u);
  EXPECT_EQ(need.Stime2Enable(), 1);
  EXPECT_EQ(need.Stime2(), 1u);
  EXPECT_EQ(need.Etime2(), 0xA1B2C3D4u);
  EXPECT_EQ(need.Lang(), 0x405u);
  EXPECT_EQ(std::vector<uint8_t>(need.versions_.begin(), need.versions_.end()), fixture.version);
  EXPECT_EQ(std::vector<uint8_t>(need.licences_.begin(), need.licences_.end()), fixture.license);
  EXPECT_EQ(std::vector<uint8_t>(need.trial_.begin(), need.trial_.end()), fixture.trial);
  EXPECT_EQ(std::vector<uint8_t>(need.users_.begin(), need.users_.end()), fixture.usr);
  EXPECT_EQ(need.FullScreen(), 0x01020304u);
  EXPECT_EQ(need.DelayTime(), 99u);
  EXPECT_EQ(need.ZVXPromote(), 7);
  // List i is expected to hold flag i, so this array must stay in the same order as fixture.lists.
  const IndexedBlockList* lists[] = {&need.CheckList(), &need.DaysList(),   &need.PIDList(),     &need.ShowWList(),
                                     &need.PIDWList(),  &need.ClickWList(), &need.DeleteWList(), &need.CloseWList()};
  for (uint8_t i = 0; i < 8; ++i) {
    ASSERT_EQ(lists[i]->size(), 2u) << int{i};
    EXPECT_EQ((*lists[i])[0]->flag, i);
    EXPECT_EQ((*lists[i])[0]->data, (std::vector<uint8_t>{i, 'x'}));
    EXPECT_EQ((*lists[i])[1]->len(), 0u);
  }
  EXPECT_EQ(need.TipPopWindow(), 9);
  EXPECT_EQ(testing::SavedBytes(need), bytes);
}

TEST(NeedTest, DateFieldsArePresentOnlyWhenTheirEnableByteIsOne) {
  for (uint8_t enable : std::initializer_list<uint8_t>{0, 1, 2, 255}) {
    NeedFixture fixture;
    fixture.stime_enable = enable;
    fixture.stime1 = 11;
    fixture.etime1 = 12;
    fixture.stime_enable2 = enable;
    fixture.stime2 = 21;
    fixture.etime2 = 22;
    fixture.lang = 0x55;  // read right after the second window
    auto bytes = NeedBytes(fixture);
    // Each enable byte gates 8 bytes of start and end time, and only the value 1 turns them on: 0,
    // 2 and 255 all give the 16-byte shorter record (85 against 101), with the times read as 0.
    EXPECT_EQ(bytes.size(), enable == 1 ? 101u : 85u);

    ReadStream stream(bytes);
    Condition need;
    need.Parse(stream);
    EXPECT_TRUE(stream.AtEnd()) << int{enable};
    EXPECT_EQ(need.Lang(), 0x55u) << int{enable};
    EXPECT_EQ(need.Stime1(), enable == 1 ? 11u : 0u);
    EXPECT_EQ(need.Etime2(), enable == 1 ? 22u : 0u);
    // Saving gives back the input, so an enable byte of 2 or 255 is kept as written.
    EXPECT_EQ(testing::SavedBytes(need), bytes) << int{enable};
  }
}

TEST(NeedTest, ANewNeedAndATruncatedOneAreCompletedWithZerosAnd255) {
  // A fresh Condition has its numbers at 0, every code area full of 255 and no list entries.
  Condition fresh;
  EXPECT_EQ(fresh.Lang(), 0u);
  EXPECT_EQ(fresh.licences_[20], 255);
  EXPECT_EQ(fresh.trial_[3], 255);
  EXPECT_TRUE(fresh.CheckList().empty());

  // Data ends inside the version area: the rest of it stays 255, numbers 0.
  auto bytes = ByteBuilder().U8(0).U8(0).U32(1).Raw({4, 5}).bytes();
  // The bytes are enable 0, enable 0, language 1 and then just two version codes. Parsing stops
  // there and leaves every later field at its fresh value.
  ReadStream stream(bytes);
  Condition need;
  need.Parse(stream);
  EXPECT_EQ(need.GetText(Condition::kVersionText), u"4;5");
  // The licence area was never reached, so it is the empty list, which admits 5 and refuses 2.
  EXPECT_TRUE(need.InLicense(5));
  EXPECT_FALSE(need.InLicense(2));
  EXPECT_EQ(need.FullScreen(), 0u);
  EXPECT_TRUE(need.DaysList().empty());
}

TEST(NeedTest, CodeListMembership) {
  // As the cases show, an empty licence list admits only 1, 5 and 6 of the codes tried. An empty
  // user list admits every code tried. 257 is matched as 1, and a non-empty list never finds 255.
  struct Case {
    const char* what;
    std::vector<uint8_t> license;  // empty: leave the area at 255
    std::vector<uint8_t> usr;
    int64_t code;
    bool in_license;
    bool in_usr;
  } cases[] = {
      {"empty licence list admits 1", {}, {}, 1, true, true},
      {"empty licence list admits 5", {}, {}, 5, true, true},
      {"empty licence list admits 6", {}, {}, 6, true, true},
      {"empty licence list refuses 0", {}, {}, 0, false, true},
      {"empty licence list refuses 2", {}, {}, 2, false, true},
      {"empty licence list refuses 4", {}, {}, 4, false, true},
      {"257 is compared as 1", {}, {}, 257, true, true},
      {"list 2 admits only 2", {2, 255}, {0, 1, 2, 3}, 2, true, true},
      {"list 2 refuses 1", {2, 255}, {0, 1, 2, 3}, 1, false, true},
      {"255 is never a listed code", {2, 255}, {0, 1, 2, 3}, 255, false, false},
      {"the terminator is no member", {2, 255}, {0, 255}, 255, false, false},
      {"a full licence list is read to its end",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       {0, 255},
       20,
       true,
       false},
      {"a full licence list refuses 255",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       {0, 255},
       255,
       false,
       false},
      {"an empty licence list refuses 255 and -1", {}, {}, -1, false, true},
      {"user list 0 refuses 1", {2}, {0, 255}, 1, false, false},
      {"a later code is found", {7, 8, 9}, {3, 2}, 9, true, false},
  };
  for (const auto& c : cases) {
    Condition need;
    // Only the case's bytes are copied over the front of the area, and the rest stays 255. The
    // 21-byte case fills the whole area, so the search has to end at the area's end.
    std::copy(c.license.begin(), c.license.end(), need.licences_.begin());
    std::copy(c.usr.begin(), c.usr.end(), need.users_.begin());
    EXPECT_EQ(need.InLicense(c.code), c.in_license) << c.what;
    EXPECT_EQ(need.InUsr(c.code), c.in_usr) << c.what;
  }
  Condition need;
  // An empty version area admits every host code; once codes are listed, only those match.
  EXPECT_TRUE(need.InVersion(12)) << "an empty version list admits every host";
  need.versions_[0] = 11;
  need.versions_[1] = 12;
  EXPECT_TRUE(need.InVersion(12));
  EXPECT_FALSE(need.InVersion(13));
}

TEST(NeedTest, TrialThresholdKeeps24BitsOfTheDays) {
  Condition need;
  uint32_t day = 0, type = 0;
  // Fresh trial bytes are all 255, so the day reads as 0xFFFFFF, the largest 24-bit value, and the
  // type reads as 255.
  need.GetTrial(day, type);
  EXPECT_EQ(day, 0xFFFFFFu);
  EXPECT_EQ(type, 255u);
  need.SetTrial(70000, 1);
  need.GetTrial(day, type);
  EXPECT_EQ(day, 70000u);
  EXPECT_EQ(type, 1u);
  // Only 24 bits of the day are kept: (1 << 24) + 1 is 16777217, which comes back as 1.
  need.SetTrial((1u << 24) + 1, 2);
  need.GetTrial(day, type);
  EXPECT_EQ(day, 1u);
  EXPECT_EQ(type, 2u);
}

TEST(NeedTest, CodeListsAsText) {
  Condition need;
  need.licences_[0] = 1;
  need.licences_[1] = 5;
  need.licences_[2] = 6;
  EXPECT_EQ(need.GetText(Condition::kLicenseText), u"1;5;6");
  EXPECT_EQ(need.GetText(Condition::kVersionText), u"");
  // Ids 0 and 4 name no area, so their text is empty.
  EXPECT_EQ(need.GetText(0), u"");
  EXPECT_EQ(need.GetText(4), u"");

  // SetText splits on ';', skips 300 and x because they are not codes 0 to 254, and fills the rest
  // of the area with 255.
  need.SetText(Condition::kLicenseText, u"1;300;x;7");
  EXPECT_EQ(std::vector<uint8_t>(need.licences_.begin(), need.licences_.end()), AreaBytes({1, 7}, 21));
  need.SetText(Condition::kUsrText, u"0;254;255;-1;;3;2;1");  // stops when the 4-byte area is full
  // 255, -1 and the empty field are skipped, so 3 and 2 become the third and fourth codes kept.
  EXPECT_EQ(std::vector<uint8_t>(need.users_.begin(), need.users_.end()), (std::vector<uint8_t>{0, 254, 3, 2}));
  // Empty text clears the whole area back to 255.
  need.SetText(Condition::kVersionText, u"");
  EXPECT_EQ(need.versions_[0], 255);
  need.SetText(9, u"1;2");  // no such area: nothing changes
  EXPECT_EQ(need.GetText(Condition::kUsrText), u"0;254;3;2");
}

TEST(NeedTest, AssignCopiesNumbersAndAppendsDeepCopiesOfTheLists) {
  Condition source;
  source.window2_enabled_ = 1;
  source.window2_last_day_ = 5;
  source.languages_ = 3;
  source.SetText(Condition::kVersionText, u"9");
  source.SetTrial(10, 1);
  source.tip_pop_window_ = 1;
  source.process_id_list_.push_back(std::make_unique<Block>(2, 1));
  source.tip_close_marks_.push_back(std::make_unique<Block>(1, 0));

  // The copy starts with a PID entry of its own. Assign must keep it and append the source's entry
  // after it.
  Condition copy;
  copy.process_id_list_.push_back(std::make_unique<Block>(0, 7));
  copy.Assign(source);
  EXPECT_EQ(testing::SavedBytes(copy).size(), testing::SavedBytes(source).size() + 3) << "one more (empty) PID entry";
  EXPECT_EQ(copy.Etime2(), 5u);
  EXPECT_EQ(copy.Lang(), 3u);
  EXPECT_EQ(copy.GetText(Condition::kVersionText), u"9");
  EXPECT_EQ(copy.TipPopWindow(), 1);
  ASSERT_EQ(copy.PIDList().size(), 2u);
  EXPECT_EQ(copy.PIDList()[0]->flag, 7u);
  EXPECT_EQ(copy.PIDList()[1]->flag, 1u);
  // A different Block address shows the entry was copied deeply, not shared with the source.
  EXPECT_NE(copy.PIDList()[1].get(), source.PIDList()[0].get());
  EXPECT_EQ(copy.CloseWList().size(), 1u);
}

}  // namespace
}  // namespace zvxpp
