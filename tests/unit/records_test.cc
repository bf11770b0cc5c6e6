#include "engine/records/records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/hd_section.h"
#include "container/config.h"
#include "container/condition.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "engine/value_locations.h"
#include "platform/ini_file.h"
#include "platform/os/os.h"
#include "support/log_capture.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

constexpr std::u16string_view kPmPrefix = u"[(PM)ZVXPP.dll] --- ";
constexpr std::u16string_view kHdPrefix = u"[ZVXPP.dll] --- ";

// Adds one block holding the entry text with the given flag. The flag is what the delete
// operations match on.
void AddEntry(IndexedBlockList& list, std::u16string_view text, uint32_t flag = 0) {
  auto block = std::make_unique<Block>();
  block->ToBytes(text, flag);
  list.push_back(std::move(block));
}

// Builds UTF-16 little-endian file bytes behind a byte-order mark, splitting each char16_t low
// byte first, so tests can seed ini files in that encoding.
std::vector<uint8_t> Utf16File(std::u16string_view text) {
  std::vector<uint8_t> bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// Both engines over a temporary folder, with the log on and the clock at
// 2024-01-01 18:00:00 (45292.75).
class RecordsTest : public ::testing::Test {
 protected:
  // A fixed local clock and a '.' decimal separator make the time-valued marks predictable.
  // version_rest supplies the text for the mainver word, and the HD product_word is what replaces
  // '*' in names.
  RecordsTest() {
    log_.os().now = os::LocalDateTime{2024, 1, 1, 18, 0, 0, 0};
    log_.os().decimal_separator = u".";
    pm_.version_rest = u"12.3";
    pm_ctx_.engine = &pm_;
    pm_ctx_.kind = EngineKind::kPm;
    hd_ctx_.engine = &hd_;
    hd_ctx_.kind = EngineKind::kHd;
    hd_ctx_.product_word = u"kal";
  }

  // A mark file path in the folder, in the library's form.
  std::u16string File(const std::string& name) const { return dir_.File(name); }
  std::u16string Read(const std::string& name, std::u16string_view section, std::u16string_view key) const {
    return ReadIniString(File(name), section, key);
  }
  // The file is reloaded for every query, so the check sees what is on disk.
  bool Has(const std::string& name, std::u16string_view section, std::u16string_view key) {
    IniFile ini;
    ini.LoadFromFile(File(name));
    return ini.ValueExists(section, key);
  }
  // "<file>;<rest>".
  std::u16string Entry(const std::string& name, std::u16string_view rest) const {
    return File(name) + u";" + std::u16string(rest);
  }
  std::vector<std::u16string> Lines() const { return log_.Lines(); }

  LogCapture log_;
  testing::TempDir dir_;
  PmEngine pm_;
  HdEngine hd_;
  RuleContext pm_ctx_;
  RuleContext hd_ctx_;
};

// For the PM engine, index 1 turns the '*' in the key into icon and index 2 turns it into tip. The
// section, which has no '*', stays as written.
TEST_F(RecordsTest, PmShowAndClickMarksTakeTheIconOrTipWordAndReadBack) {
  Condition need;
  AddEntry(need.ShowWList(), Entry("m.ini", u"Promo;*Shown"));
  AddEntry(need.ClickWList(), Entry("m.ini", u"Promo;*Clicked"));
  AddEntry(need.PIDWList(), Entry("pid.ini", u"P*;Pid"));

  // Before any write there is no mark, so the read returns false.
  EXPECT_FALSE(ReadShowR(pm_ctx_, &need, 1));
  EXPECT_TRUE(WriteShowW(pm_ctx_, &need, 1));
  EXPECT_EQ(Read("m.ini", u"Promo", u"iconShown"), u"1");
  EXPECT_FALSE(Has("m.ini", u"Promo", u"tipShown"));
  // The process-id mark is written first, without a wildcard word.
  EXPECT_EQ(Read("pid.ini", u"P*", u"Pid"), AsciiToUtf16(std::to_string(os::Process().CurrentProcessId())));
  EXPECT_TRUE(ReadShowR(pm_ctx_, &need, 1));
  // Index 2 looks for tipShown, which has not been written yet.
  EXPECT_FALSE(ReadShowR(pm_ctx_, &need, 2));

  EXPECT_TRUE(WriteShowW(pm_ctx_, &need, 2));
  EXPECT_EQ(Read("m.ini", u"Promo", u"tipShown"), u"1");
  EXPECT_EQ(Read("m.ini", u"Promo", u"iconShown"), u"1");  // the reload kept the earlier key

  EXPECT_FALSE(ReadClickedR(pm_ctx_, &need, 2));
  EXPECT_TRUE(WriteClickedW(pm_ctx_, &need, 2));
  EXPECT_TRUE(ReadClickedR(pm_ctx_, &need, 2));
  EXPECT_EQ(Read("m.ini", u"Promo", u"tipClicked"), u"1");

  std::u16string shown = Entry("m.ini", u"Promo;*Shown");
  auto lines = Lines();
  // Both outcomes of the index-1 read are logged with the full entry text: False before the write
  // and True after it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::u16string(kPmPrefix) + u"[ShowFlag]1: " + shown + u" = True"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::u16string(kPmPrefix) + u"[ShowFlag]1: " + shown + u" = False"),
            lines.end());
}

// A key field of the form key=word stores the word's value under key. Here that is the clock in
// two formats, the main version, a literal, and an empty value. For "a=b" only the text up to the
// next '=' is stored, and a field without '=' stores 1.
TEST_F(RecordsTest, ValueWordsAndKeyFields) {
  Condition need;
  struct Case {
    std::u16string_view key_field, key, value;
  } cases[] = {
      {u"Last=systimenormal", u"Last", u"01/01/2024 18:00:00"},
      {u"Stamp=SysTimeFloat", u"Stamp", u"45292.75"},
      {u"Ver=mainver", u"Ver", u"12.3"},
      {u"Count=7", u"Count", u"7"},
      {u"Flag=", u"Flag", u""},
      {u"Two=a=b", u"Two", u"a"},
      {u"Plain", u"Plain", u"1"},
  };
  for (const auto& c : cases) AddEntry(need.ClickWList(), Entry("v.ini", u"S;" + std::u16string(c.key_field)));
  EXPECT_TRUE(WriteClickedW(pm_ctx_, &need, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.key_field));
    EXPECT_TRUE(Has("v.ini", u"S", c.key));
    EXPECT_EQ(Read("v.ini", u"S", c.key), c.value);
    // A read tests the key before the "=".
    EXPECT_TRUE(MarkExists(pm_ctx_, File("v.ini"), u"S", c.key_field));
  }
  // The full key field Last=systimenormal does not itself become a key.
  EXPECT_EQ(Read("v.ini", u"S", u"Last=systimenormal"), u"");

  // A key field that begins with "=" is tested under its whole text.
  WriteFileBytes(dir_.path() / "eq.ini", Utf16File(u"[S]\r\n=x=1\r\n"));
  // The line =x=1 parses with an empty key, so a search for the key "=x" finds nothing.
  EXPECT_FALSE(MarkExists(pm_ctx_, File("eq.ini"), u"S", u"=x"));
  WriteFileBytes(dir_.path() / "eq.ini", Utf16File(u"[S]\r\nk\r\n"));
  EXPECT_FALSE(MarkExists(pm_ctx_, File("eq.ini"), u"S", u"k"));  // a line without "=" holds no key
}

// WriteDeleteW removes only the entries flagged 1. For "Shown=systimefloat" it deletes the key
// Shown, the part before the '='.
TEST_F(RecordsTest, DeletesByFlagAndByTheKeyBeforeTheValueWord) {
  WriteFileBytes(dir_.path() / "d.ini", Utf16File(u"[S]\r\none=1\r\nzero=1\r\ntwo=1\r\nShown=45292.5\r\n=odd=1\r\n"));
  Condition need;
  AddEntry(need.DeleteWList(), Entry("d.ini", u"S;one"), 1);
  AddEntry(need.DeleteWList(), Entry("d.ini", u"S;zero"), 0);
  AddEntry(need.DeleteWList(), Entry("d.ini", u"S;two"), 2);
  AddEntry(need.DeleteWList(), Entry("d.ini", u"S;Shown=systimefloat"), 1);
  AddEntry(need.DeleteWList(), Entry("d.ini", u"S;=odd"), 1);

  EXPECT_TRUE(WriteDeleteW(pm_ctx_, &need));
  EXPECT_FALSE(Has("d.ini", u"S", u"one"));
  EXPECT_FALSE(Has("d.ini", u"S", u"Shown"));
  EXPECT_TRUE(Has("d.ini", u"S", u"zero"));
  EXPECT_TRUE(Has("d.ini", u"S", u"two"));
  EXPECT_TRUE(Has("d.ini", u"S", u""));  // "=odd" names no key "": the line stays

  // DeleteFlag with flag 0 removes the entries WriteDeleteW skipped, here zero, and still leaves
  // the flag-2 key two.
  EXPECT_TRUE(DeleteFlag(pm_ctx_, &need, 0));
  EXPECT_FALSE(Has("d.ini", u"S", u"zero"));
  EXPECT_TRUE(Has("d.ini", u"S", u"two"));
}

// Deleting from a file that does not exist counts as success, and neither the subfolder nor the
// file is created.
TEST_F(RecordsTest, DeleteOfAnAbsentFileCreatesNothingAndCounts) {
  Condition need;
  AddEntry(need.DeleteWList(), Entry("sub\\none.ini", u"S;k"), 1);
  EXPECT_TRUE(WriteDeleteW(pm_ctx_, &need));
  EXPECT_FALSE(fs::exists(dir_.path() / "sub"));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// Every call returns false with a null Condition. The HD show, read and close calls log nothing,
// while WriteDeleteW logs FDataNeed = nil on the HD channel and DeleteFlag logs pNeed = nil on the
// PM channel.
TEST_F(RecordsTest, MissingNeed) {
  EXPECT_FALSE(WriteShowW(hd_ctx_, nullptr, 4));
  EXPECT_FALSE(ReadShowR(hd_ctx_, nullptr, 4));
  EXPECT_FALSE(WriteCloseW(hd_ctx_, nullptr, 4));
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(WriteDeleteW(hd_ctx_, nullptr));
  EXPECT_FALSE(DeleteFlag(pm_ctx_, nullptr, 0));
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{std::u16string(kHdPrefix) + u"FDataNeed = nil",
                                                  std::u16string(kPmPrefix) + u"pNeed = nil"}));
}

// The HD context puts its product word in place of each '*', so Sec_* and *Closed become Sec_kal
// and kalClosed. With the word cleared the names stay literal, and a read through the context that
// has the word does not see that literal mark.
TEST_F(RecordsTest, HdNamesTakeTheProductWordUnlessThereIsNone) {
  Condition need;
  AddEntry(need.CloseWList(), Entry("h.ini", u"Sec_*;*Closed"));
  AddEntry(need.ShowWList(), Entry("h.ini", u"Sec_*;Shown"));

  EXPECT_FALSE(ReadNewBannerCloseR(hd_ctx_, &need, 3));
  EXPECT_TRUE(WriteCloseW(hd_ctx_, &need, 3));
  EXPECT_EQ(Read("h.ini", u"Sec_kal", u"kalClosed"), u"1");
  EXPECT_TRUE(ReadNewBannerCloseR(hd_ctx_, &need, 3));

  RuleContext no_word = hd_ctx_;
  no_word.product_word.clear();  // product code 6
  EXPECT_FALSE(ReadShowR(no_word, &need, 1));
  EXPECT_TRUE(WriteShowW(no_word, &need, 1));
  EXPECT_EQ(Read("h.ini", u"Sec_*", u"Shown"), u"1");
  EXPECT_TRUE(ReadShowR(no_word, &need, 1));
  EXPECT_FALSE(ReadShowR(hd_ctx_, &need, 1));

  std::u16string close = Entry("h.ini", u"Sec_*;*Closed");
  auto lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::u16string(kHdPrefix) + u"[ReadNewBannerCloseR]1: " + close + u" = True"),
            lines.end());
}

// Unusable entries: each operation's words, position and text, on its channel.
TEST_F(RecordsTest, UnusableEntriesAreLoggedAndSkipped) {
  // The three entries fail in different ways: two fields only, an empty section, and a path under
  // a folder that does not exist. Each is logged as Error with its reason tag, the operation word
  // and its 1-based position.
  const std::u16string missing = File("no~such") + u"\\m.ini;S;k";
  const std::u16string two_fields = u"a;b";
  const std::u16string empty_section = File("m.ini") + u";;k";
  struct Op {
    const char* name;
    std::function<bool(Condition&)> run;
    std::function<IndexedBlockList&(Condition&)> list;
    std::u16string_view prefix;  // empty: the plain log
    std::u16string_view word, path_word;
    uint32_t flag;
  };
  const Op ops[] = {
      {"WriteShowW", [&](Condition& n) { return WriteShowW(pm_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.ShowWList(); }, kPmPrefix, u"ShowFlag", u"ShowFlag", 0},
      {"ReadShowR", [&](Condition& n) { return ReadShowR(pm_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.ShowWList(); }, kPmPrefix, u"ShowFlag", u"ShowFlag", 0},
      {"WriteClickedW", [&](Condition& n) { return WriteClickedW(hd_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.ClickWList(); }, kHdPrefix, u"ClickFlag", u"ClickFlagW", 0},
      {"ReadClickedR", [&](Condition& n) { return ReadClickedR(pm_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.ClickWList(); }, kPmPrefix, u"ClickFlag", u"ClickFlagW", 0},
      {"WriteMiniTipCloseW", [&](Condition& n) { return WriteCloseW(pm_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.CloseWList(); }, u"", u"miniTipClose", u"miniTipClose", 0},
      {"WriteNewBannerCloseW", [&](Condition& n) { return WriteCloseW(hd_ctx_, &n, 3); },
       [](Condition& n) -> IndexedBlockList& { return n.CloseWList(); }, u"", u"WriteNewBannerCloseW",
       u"WriteNewBannerCloseW", 0},
      {"ReadNewBannerCloseR", [&](Condition& n) { return ReadNewBannerCloseR(hd_ctx_, &n, 3); },
       [](Condition& n) -> IndexedBlockList& { return n.CloseWList(); }, kHdPrefix, u"ReadNewBannerCloseR",
       u"ReadNewBannerCloseR", 0},
      {"ShowPID", [&](Condition& n) { return ShowPID(pm_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.PIDWList(); }, kPmPrefix, u"ShowPID", u"ShowPID", 0},
      {"DeleteFlag", [&](Condition& n) { return DeleteFlag(pm_ctx_, &n, 1); },
       [](Condition& n) -> IndexedBlockList& { return n.DeleteWList(); }, kPmPrefix, u"DeleteFlag", u"DeleteFlag", 1},
  };
  // The log file is removed before each operation, so Lines returns only that operation's output.
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    fs::remove(log_.log_path());
    Condition need;
    IndexedBlockList& list = op.list(need);
    AddEntry(list, two_fields, op.flag);
    AddEntry(list, empty_section, op.flag);
    AddEntry(list, missing, op.flag);
    // No entry was usable, so the operation reports false.
    EXPECT_FALSE(op.run(need));
    std::u16string p(op.prefix);
    std::u16string w(op.word);
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           p + u"Error[0] " + w + u"1: " + two_fields, p + u"Error[3] " + w + u"2: " + empty_section,
                           p + u"Error[FilePath] " + std::u16string(op.path_word) + u"3: " + missing}));
  }
  // None of the failing entries created m.ini, so an entry rejected this way writes nothing.
  EXPECT_FALSE(fs::exists(dir_.path() / "m.ini"));
}

TEST_F(RecordsTest, EntryTextsAreLoggedAsData) {
  Condition need;
  const std::u16string text = u"%s%d%n%x;%s";
  AddEntry(need.ShowWList(), text);
  EXPECT_FALSE(WriteShowW(pm_ctx_, &need, 1));
  // Printf-style sequences in the entry text reach the log unchanged.
  EXPECT_EQ(Lines(), std::vector<std::u16string>{std::u16string(kPmPrefix) + u"Error[0] ShowFlag1: " + text});
}

TEST_F(RecordsTest, WriteThatDoesNotReachTheFileIsNotCounted) {
  // A file another program holds with reading and writing denied.
  const auto original = Utf16File(u"[S]\r\nk=1\r\n\r\n");
  WriteFileBytes(dir_.path() / "held.ini", original);
  // A folder that cannot be created: its parent is a file.
  WriteFileBytes(dir_.path() / "plain", {});
  Condition need;
  AddEntry(need.ShowWList(), Entry("held.ini", u"S;k"));
  AddEntry(need.ShowWList(), File("plain") + u"\\sub\\m.ini;S;k");
  {
    // While ExclusiveFileHold keeps held.ini open, loading it fails. The second entry fails
    // because its folder cannot be created under a plain file. Together they make WriteShowW
    // return false, and the held file's bytes are unchanged.
    testing::ExclusiveFileHold hold(File("held.ini"));
    ASSERT_TRUE(hold.held());
    EXPECT_FALSE(WriteShowW(pm_ctx_, &need, 1));
  }
  EXPECT_EQ(ReadFileBytes(dir_.path() / "held.ini"), original);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u) << Utf16ToUtf8(lines.back());
  // Only the prefix of the load failure's line is compared, not the status text that follows it.
  EXPECT_EQ(lines[0].rfind(std::u16string(kPmPrefix) + u"Error[Save] load " + File("held.ini") + u": error ", 0), 0u);

  // A disk that fills up: the save fails and the old file stays.
  AddEntry(need.ClickWList(), Entry("held.ini", u"S;k2"));
  // The hook makes every whole-file save report the disk-full status, so the write fails after the
  // load succeeded and the file keeps its old bytes.
  log_.os().save_whole_file_hook = [](const std::u16string&, std::span<const uint8_t>) -> std::optional<os::Status> {
    return os::kErrorDiskFull;
  };
  EXPECT_FALSE(WriteClickedW(pm_ctx_, &need, 1));
  log_.os().save_whole_file_hook = nullptr;
  EXPECT_EQ(ReadFileBytes(dir_.path() / "held.ini"), original);
  EXPECT_EQ(Lines().back(), std::u16string(kPmPrefix) + u"Error[Save] save " + File("held.ini") + u": error 112");
  // And with room again the same write counts.
  EXPECT_TRUE(WriteClickedW(pm_ctx_, &need, 1));
  EXPECT_EQ(Read("held.ini", u"S", u"k2"), u"1");
}

// For node kind 4, rounds 1, 2 and 3 are visited and logged, but the node for round 5 is not
// reached. Only the flag-0 entries are deleted, so keep1 survives.
TEST_F(RecordsTest, PmDeleteAllVisitsRoundsAndNumbersUpToTheNodeCount) {
  Config config;
  // An empty config has no node to visit, so the call returns false and logs "not Node".
  EXPECT_FALSE(WriteDeleteAllW(pm_ctx_, config, 4));
  for (uint32_t round : {1u, 2u, 3u, 5u}) {
    PmNode* node = config.GetNode(4, round, 1, true);
    Condition* need = node->GetNeed(0, true);
    AddEntry(need->DeleteWList(), Entry("all.ini", u"S;r" + AsciiToUtf16(std::to_string(round))), 0);
    AddEntry(need->DeleteWList(), Entry("all.ini", u"S;keep" + AsciiToUtf16(std::to_string(round))), 1);
  }
  WriteFileBytes(dir_.path() / "all.ini", Utf16File(u"[S]\r\nr1=1\r\nr2=1\r\nr3=1\r\nr5=1\r\nkeep1=1\r\n"));
  EXPECT_TRUE(WriteDeleteAllW(pm_ctx_, config, 4));
  for (auto key : {u"r1", u"r2", u"r3"}) EXPECT_FALSE(Has("all.ini", u"S", key)) << Utf16ToUtf8(key);
  EXPECT_TRUE(Has("all.ini", u"S", u"r5"));
  EXPECT_TRUE(Has("all.ini", u"S", u"keep1"));
  std::u16string p(kPmPrefix);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{p + u"WriteDeleteAllW not Node", p + u"WriteDeleteAllW 4-1-1",
                                                  p + u"WriteDeleteAllW 4-2-1", p + u"WriteDeleteAllW 4-3-1"}));
}

TEST_F(RecordsTest, HdDeleteAllVisitsEveryNodeInListOrder) {
  HdSection section;
  EXPECT_FALSE(WriteDeleteAllW(hd_ctx_, section));
  // The HD version visits the nodes in the order they were created and runs both Conditions of the
  // icon node. It then saves the file without the deleted keys.
  HdNode* banner = section.GetNode(3, 1, 1, true);
  HdNode* icon = section.GetNode(2, 7, 9, true);
  AddEntry(banner->GetNeed(0, true)->DeleteWList(), Entry("hd.ini", u"S_*;b"), 0);
  AddEntry(icon->GetNeed(0, true)->DeleteWList(), Entry("hd.ini", u"S_*;i"), 0);
  AddEntry(icon->GetNeed(1, true)->DeleteWList(), Entry("hd.ini", u"S_*;i2"), 0);
  WriteFileBytes(dir_.path() / "hd.ini", Utf16File(u"[S_kal]\r\nb=1\r\ni=1\r\ni2=1\r\nx=1\r\n"));
  EXPECT_TRUE(WriteDeleteAllW(hd_ctx_, section));
  // The saved bytes show the writer's layout: CRLF lines and an empty line closing the section.
  EXPECT_EQ(ReadFileBytes(dir_.path() / "hd.ini"), Utf16File(u"[S_kal]\r\nx=1\r\n\r\n"));
  std::u16string p(kHdPrefix);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{p + u"WriteDeleteAllW not Node", p + u"WriteDeleteAllW 3-1-1",
                                                  p + u"WriteDeleteAllW 2-7-9"}));
}

}  // namespace
}  // namespace zvxpp
