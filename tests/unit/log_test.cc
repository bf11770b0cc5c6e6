/*
 * Tests the debug log. HasDebugSwitch reads process arguments from a fake OS. WriteDebugLog and
 * FreeLogManager append timestamped UTF-16 lines through a shared manager. FormatLogTimestamp
 * builds the line prefix. LogWriter handles rotation, alternative names, links and folders.
 * LogManager gates detail lines on a flag file. LogCapture provides the fake OS and the folder
 * each test writes into and reads back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/log.h"
#include "support/log_capture.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

TEST(DebugSwitchTest, AnyFirstCharacterAnyCase) {
  testing::ScopedFakeOs os;
  struct Case {
    std::vector<std::u16string> args;
    bool on;
  } cases[] = {
      {{u"/formdebuglog"}, true},   {{u"-FormDebugLog"}, true}, {{u"xformdebuglog"}, true},
      {{u"a", u"/FORMDEBUGLOG"}, true}, {{u"formdebuglog"}, false}, {{u"//formdebuglog"}, false},
      {{u"/formdebuglog2"}, false}, {{}, false},                 {{u""}, false},
  };
  for (const auto& c : cases) {
    os.arguments = c.args;
    EXPECT_EQ(HasDebugSwitch(), c.on) << (c.args.empty() ? "none" : std::string(c.args[0].begin(), c.args[0].end()));
  }
}

TEST(LogTest, NoSwitchNoFile) {
  LogCapture log;
  // No argument matches, so writing must not even create the log file.
  log.os().arguments = std::vector<std::u16string>{u"/other"};
  WriteDebugLog("hello");
  EXPECT_FALSE(fs::exists(log.log_path()));
}

TEST(LogTest, LinesAreTimestampedUtf16WithOneByteOrderMark) {
  LogCapture log;
  log.os().now = os::LocalDateTime{2024, 1, 2, 3, 4, 5, 6};
  log.os().time_separator.emplace(1, u'.');
  WriteDebugLog(u"first ü");
  WriteDebugLog("second");
  auto raw = testing::ReadUtf16Lines(log.log_path(), /*strip_timestamp=*/false);
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0], u"2024-01-02 03.04.05.006  first ü");
  EXPECT_EQ(raw[1], u"2024-01-02 03.04.05.006  second");
  auto bytes = testing::ReadFileBytes(log.log_path());
  size_t marks = 0;
  // Counts little-endian byte order marks (FF FE) at even offsets. Two writes must still leave
  // exactly one.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) marks += bytes[i] == 0xFF && bytes[i + 1] == 0xFE;
  EXPECT_EQ(marks, 1u);
}

TEST(LogTest, ExistingFileIsAppendedWithoutSecondMark) {
  LogCapture log;
  WriteDebugLog("one");
  // Dropping the manager makes the next write reopen the existing file. It must append after "one"
  // rather than truncate.
  FreeLogManager();
  WriteDebugLog("two");
  EXPECT_EQ(log.Lines(), (std::vector<std::u16string>{u"one", u"two"}));
}

// A logged text never starts a line of its own: its line breaks are marked.
TEST(LogTest, LineBreaksInsideATextAreMarked) {
  LogCapture log;
  // The text carries a forged timestamp and tag after a CR LF. Every CR, LF, U+2028, U+0085 and
  // form feed must become a bracketed marker, so "next" is still only the second line.
  WriteDebugLog(u"entry a\r\n2024-01-01 00:00:00.000  [ZVXPP.dll]forged\rb\nc\u2028d\u0085e\ff");
  WriteDebugLog("next");
  EXPECT_EQ(
      log.Lines(),
      (std::vector<std::u16string>{
          u"entry a<CR><LF>2024-01-01 00:00:00.000  [ZVXPP.dll]forged<CR>b<LF>c<U+2028>d<U+0085>e<U+000C>f", u"next"}));
}

TEST(LogTest, TimestampFormat) {
  // The 7 ms becomes "007", and ":" joins hours, minutes and seconds.
  EXPECT_EQ(FormatLogTimestamp({2026, 12, 31, 23, 59, 58, 7}, u":"), u"2026-12-31 23:59:58.007  ");
}

TEST(LogObjTest, RotationKeepsNumberedBackups) {
  LogCapture log;
  std::u16string file = log.dir().File("rot.log");
  auto backup = [&](int n) { return log.dir().path() / ("rot.log.bak" + std::to_string(n)); };
  testing::WriteFileBytes(backup(1), {0xFF, 0xFE, 'b', 0, '1', 0});
  testing::WriteFileBytes(backup(2), {0xFF, 0xFE, 'b', 0, '2', 0});
  testing::WriteFileBytes(backup(3), {0xFF, 0xFE, 'b', 0, '3', 0});
  {
    LogWriter writer(file);
    ASSERT_TRUE(writer.IsOpen());
    // Without timestamps, each line's byte size is just its UTF-16 text, which is what makes the
    // 20-byte limit predictable.
    writer.SetWriteDT(false);
    writer.SetBakLogCount(3);
    writer.SetFileSizeMax(20);
    ASSERT_TRUE(writer.WriteLog(u"0123456789"));  // 2 + 24 bytes: over the limit
    // Writing past the limit rotates the files. The current file becomes backup 1, backups 1 and 2
    // shift up one, and the old backup 3 is dropped because the count is 3.
    ASSERT_TRUE(writer.WriteLog(u"next"));
  }
  EXPECT_EQ(testing::ReadUtf16Lines(log.dir().path() / "rot.log", false), (std::vector<std::u16string>{u"next"}));
  EXPECT_EQ(testing::ReadUtf16Lines(backup(1), false), (std::vector<std::u16string>{u"0123456789"}));
  EXPECT_EQ(testing::ReadUtf16Lines(backup(2), false), (std::vector<std::u16string>{u"b1"}));
  EXPECT_EQ(testing::ReadUtf16Lines(backup(3), false), (std::vector<std::u16string>{u"b2"}));
  EXPECT_FALSE(fs::exists(backup(4)));
}

TEST(LogObjTest, HeldFileGoesToTheFirstAlternative) {
  LogCapture log;
  std::u16string file = log.dir().File("held.log");
  LogWriter holder(file);
  ASSERT_TRUE(holder.IsOpen());
  ASSERT_TRUE(holder.WriteLog(u"holder"));
  {
    LogWriter second(file);
    ASSERT_TRUE(second.IsOpen());
    // The first writer still holds the file, so the second falls back to a name with "_1" inserted
    // before the extension.
    EXPECT_EQ(second.LogFileName(), log.dir().File("held_1.log"));
    EXPECT_TRUE(second.WriteLog(u"moved"));
  }
  EXPECT_EQ(testing::ReadUtf16Lines(log.dir().path() / "held_1.log", true), (std::vector<std::u16string>{u"moved"}));
}

TEST(LogObjTest, EveryCandidateHeldDropsTheLineWithoutLooping) {
  LogCapture log;
  std::u16string file = log.dir().File("busy.log");
  std::vector<std::unique_ptr<LogWriter>> holders;
  // Opens kMaxAlternatives + 1 writers, so the base name and every alternative are held.
  for (int i = 0; i <= LogWriter::kMaxAlternatives; ++i) {
    holders.push_back(std::make_unique<LogWriter>(file));
    ASSERT_TRUE(holders.back()->IsOpen()) << i;
    ASSERT_TRUE(holders.back()->WriteLog(u"held"));
  }
  LogWriter late(file);
  EXPECT_FALSE(late.IsOpen());
  // With no free name, the writer stays closed and the write fails instead of searching forever.
  // The manager call must simply return.
  EXPECT_FALSE(late.WriteLog(u"lost"));
  LogManager manager;
  manager.SetLogFile(file);
  manager.WriteToLog(u"lost", false);  // swallowed
}

// A link planted at the log's name is never written through: one to a file
// sends the line to the next name, a dangling one creates nothing.
TEST(LogObjTest, NeverWritesThroughALinkAtItsName) {
  LogCapture log;
  const fs::path dir = log.dir().path();
  testing::WriteFileBytes(dir / "victim.txt", {'x'});
  std::error_code error;
  fs::create_symlink(dir / "victim.txt", dir / "linked.log", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  {
    LogWriter writer(log.dir().File("linked.log"));
    ASSERT_TRUE(writer.IsOpen());
    // A link to an existing file counts as a taken name, so output moves to "linked_1.log" and the
    // target's byte stays 'x'.
    EXPECT_EQ(writer.LogFileName(), log.dir().File("linked_1.log"));
    EXPECT_TRUE(writer.WriteLog(u"line"));
  }
  EXPECT_EQ(testing::ReadFileBytes(dir / "victim.txt"), std::vector<uint8_t>{'x'});
  fs::create_symlink(dir / "planted.txt", dir / "dangling.log");
  LogManager manager;
  manager.SetLogFile(log.dir().File("dangling.log"));
  manager.WriteToLog(u"lost", false);
  // A dangling link must not make the write create its target.
  EXPECT_FALSE(fs::exists(dir / "planted.txt"));
}

TEST(LogObjTest, EmptyLogIsDeletedAndMissingFoldersAreCreated) {
  LogCapture log;
  std::u16string file = log.dir().File("a/b/empty.log");
  { LogWriter writer(file); EXPECT_TRUE(writer.IsOpen()); }
  EXPECT_TRUE(fs::exists(log.dir().path() / "a" / "b"));
  EXPECT_FALSE(fs::exists(log.dir().path() / "a" / "b" / "empty.log"));
}

TEST(LogObjTest, UnwritableFolderNeverFailsTheCaller) {
  LogCapture log;
  fs::path blocker = log.dir().path() / "blocker";
  // A file where the folder should be makes folder creation fail. Neither the writer nor the
  // manager may raise an error to the caller.
  testing::WriteFileBytes(blocker, {1});  // a file where a folder should be
  LogWriter writer(testing::ToLibraryPath(blocker / "x.log"));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(writer.WriteLog(u"lost"));
  LogManager manager;
  manager.SetLogFile(testing::ToLibraryPath(blocker / "x.log"));
  manager.WriteToLog(u"lost", false);
}

TEST(LogManageTest, DetailLinesNeedTheFlagFileBesideTheHost) {
  LogCapture log;
  LogManager manager;
  // Detail lines are dropped until detaillog.ldt exists in the capture folder, while plain lines
  // are always written.
  manager.WriteToLog(u"detail 1", true);
  manager.WriteToLog(u"plain", false);
  testing::WriteFileBytes(log.dir().path() / "detaillog.ldt", {});
  manager.WriteToLog(u"detail 2", true);
  EXPECT_EQ(log.Lines(), (std::vector<std::u16string>{u"plain", u"detail 2"}));
}

}  // namespace
}  // namespace zvxpp
