/*
 * Starts several copies of a helper program that each write numbered marks into one shared ini
 * file, then releases them together and checks the result. Each writer receives the file path, its
 * name prefix, a mark count and the start-file path, and a nonzero exit status means some of its
 * writes did not reach the file. The Marks section must end up holding every writer's keys, each
 * with value 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/ini_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;

// Several host processes record marks into one file at the same moment:
// every mark of every process is in the file afterwards.
TEST(RecordsProcessTest, ConcurrentWritersAllKeepTheirMarks) {
  constexpr int kWriters = 4;
  constexpr int kMarksEach = 25;
  testing::TempDir dir;
  fs::path program = testing::TestProgramFolder() / "zvxpp_mark_writer";
  if (!fs::exists(program)) program += ".exe";
  ASSERT_TRUE(fs::exists(program)) << program;
  fs::path start = dir.path() / "start";
  std::string file = Utf16ToUtf8(dir.File("shared\\marks.ini"));

  std::vector<std::unique_ptr<testing::ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<testing::ChildProcess>(
        program, std::vector<std::string>{file, "w" + std::to_string(w), std::to_string(kMarksEach), start.string()}));
    ASSERT_TRUE(writers.back()->started());
  }
  // The start file is created only after all writers are running, so they begin together and their
  // saves to the shared file overlap.
  testing::WriteFileBytes(start, {});
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0) << "writes that did not reach the file";

  IniFile ini;
  ini.LoadFromFile(dir.File("shared\\marks.ini"));
  std::vector<std::u16string> keys;
  ini.ReadSection(u"Marks", keys);
  EXPECT_EQ(keys.size(), static_cast<size_t>(kWriters * kMarksEach));
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 1; i <= kMarksEach; ++i) {
      std::u16string key = AsciiToUtf16("w" + std::to_string(w) + "_" + std::to_string(i));
      EXPECT_EQ(ini.ReadString(u"Marks", key, u""), u"1") << Utf16ToUtf8(key);
    }
  }
}

}  // namespace
}  // namespace zvxpp
