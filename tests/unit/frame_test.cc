/*
 * Tests loading a whole configuration file from memory with ParseConfig and from disk with
 * OpenConfigFile. BuildConfigFile assembles a body, a format marker and header fields. A parse
 * checks the stated size and an addend sum, logs a line for each failure and leaves the container
 * empty. A marker other than the current one sets the process-wide earlier-revision flag, which
 * persists between parses, so tests reset it with SetEarlierRevision(false) before relying on it.
 * The file tests require that reading from disk gives exactly what parsing the same bytes in
 * memory gives.
 */
#include <gtest/gtest.h>

#include "container/config.h"
#include "support/config_builder.h"
#include "support/log_capture.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

using testing::BuildConfigFile;
using testing::HeaderFields;
using testing::LogCapture;

TEST(FrameTest, HeaderFieldsAreReadAtTheirOffsets) {
  HeaderFields header;
  header.num1 = 0xA1A2;
  header.add1 = 40000;
  header.num2 = 0xB1B2;
  // 40000 + 30000 = 70000 is over 65535, which is why addend_sum_ needs three bytes.
  header.add2 = 30000;  // the sum exceeds 16 bits and lives in 3 bytes
  header.num3 = 0xC1;
  header.num4 = 0xD1D2D3D4;
  auto bytes = BuildConfigFile({}, testing::kCurrentMarker, header);
  auto config = ParseConfig(bytes);
  EXPECT_TRUE(config->IsChecked());
  const FileHeader& e = config->header_;
  // 56 is the size of a file with an empty body under these header fields.
  EXPECT_EQ(e.file_size_, 56u);
  EXPECT_EQ(e.filler1_, 0xA1A2);
  EXPECT_EQ(e.addend1_, 40000);
  EXPECT_EQ(e.filler2_, 0xB1B2);
  EXPECT_EQ(e.addend2_, 30000);
  EXPECT_EQ(e.filler3_, 0xC1);
  EXPECT_EQ(e.addend_sum_, 70000);
  // The comparison is on the 32-bit pattern, so it holds whatever signedness the field has.
  EXPECT_EQ(static_cast<uint32_t>(e.hd_position_), 0xD1D2D3D4u);
}

// Any marker other than the current one sets the flag. A file with the current marker clears it
// again, and the comparison is case-sensitive.
TEST(FrameTest, MarkerSetsTheEarlierRevisionFlag) {
  ParseConfig(BuildConfigFile({}, "0f0e0d0c-0b0a-0908-0706-050403020100"));
  EXPECT_TRUE(IsEarlierRevision());
  auto config = ParseConfig(BuildConfigFile({}));
  EXPECT_FALSE(IsEarlierRevision());
  EXPECT_EQ(config->FormatMarker(), u"9c02ec63-6bed-40a8-b782-603d46484666");
  ParseConfig(BuildConfigFile({}, "9C02EC63-6BED-40A8-B782-603D46484666"));  // case matters
  EXPECT_TRUE(IsEarlierRevision());
}

// An empty buffer passes the check and counts as an earlier revision.
TEST(FrameTest, EmptyDataPassesTheCheckAsAnEarlierRevision) {
  SetEarlierRevision(false);
  auto config = ParseConfig({});
  EXPECT_TRUE(config->IsChecked());
  EXPECT_TRUE(IsEarlierRevision());
}

// A size one byte over or under fails with the FileSize line. With the size right and the sum
// wrong, the Add line follows. Exactly three log lines means each failure logs once.
TEST(FrameTest, FailedChecksLeaveTheContainerEmptyAndLogWhy) {
  LogCapture log;
  struct Case {
    HeaderFields header;
    std::u16string line;
  } cases[] = {
      {{.size = 57, .sum = {}}, u"[File Error] FileSize"},
      {{.size = 55, .sum = 1}, u"[File Error] FileSize"},  // size is tested before the sum
      {{.size = {}, .sum = 2999}, u"[File Error] Add"},
  };
  for (const auto& c : cases) {
    SetEarlierRevision(false);
    auto config = ParseConfig(BuildConfigFile({}, "another-marker", c.header));
    EXPECT_FALSE(config->IsChecked());
    // The flag was reset to false and the marker is not the current one, so it would become true
    // if a rejected file set it.
    EXPECT_FALSE(IsEarlierRevision()) << "a rejected file does not touch the flag";
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), c.line);
  }
  EXPECT_EQ(log.Lines().size(), 3u);
}

// Only the empty prefix and the full file pass. Every other prefix fails a check, and none of them
// may crash the parse.
TEST(FrameTest, EveryTruncationIsHandled) {
  auto bytes = BuildConfigFile({1, 2, 3, 4, 5, 6, 7, 8});
  for (size_t n = 0; n <= bytes.size(); ++n) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    auto config = ParseConfig(prefix);
    EXPECT_EQ(config->IsChecked(), n == 0 || n == bytes.size()) << n;
  }
}

// A missing file gives a container built from no bytes, which passes like an empty buffer.
TEST(OpenConfigFileTest, MissingFileGivesAnEmptyContainer) {
  testing::TempDir dir;
  auto config = OpenConfigFile(dir.File("missing.upt"));
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(config->IsChecked());  // an empty buffer passes the check
}

// ExclusiveFileHold keeps the file from being opened for reading. The load logs the read error
// with the path, once, and then parses an empty buffer.
TEST(OpenConfigFileTest, AFileThatCannotBeReadIsLoggedAndGivesAnEmptyContainer) {
  testing::TempDir dir;
  const std::u16string path = dir.File("popconfig.upt");
  testing::WriteFileBytes(dir.path() / "popconfig.upt", BuildConfigFile(std::vector<uint8_t>(10, 7)));
  testing::ExclusiveFileHold hold(path);
  ASSERT_TRUE(hold.held());
  LogCapture log;
  auto config = OpenConfigFile(path);
  EXPECT_TRUE(config->IsChecked());
  EXPECT_EQ(config->header_.file_size_, 0u) << "the load goes on with no bytes";
  EXPECT_EQ(log.Lines(), std::vector<std::u16string>{u"[File Error] Read " + path});
}

// A 100000-byte body is read fully: the stated size matches the size on disk.
TEST(OpenConfigFileTest, ReadsTheWholeFile) {
  testing::TempDir dir;
  auto bytes = BuildConfigFile(std::vector<uint8_t>(100000, 7));
  testing::WriteFileBytes(dir.path() / "popconfig.upt", bytes);
  auto config = OpenConfigFile(dir.File("popconfig.upt"));
  EXPECT_TRUE(config->IsChecked());
  EXPECT_EQ(config->header_.file_size_, bytes.size());
}

// The file is checked from its header and size before it is read further:
// every prefix of a file and every failed check gives what a parse of the
// same bytes in memory gives, with the same log lines, once.
TEST(OpenConfigFileTest, ChecksBeforeReadingAsAParseOfTheBytesWould) {
  // The cases are every prefix of a file, two header failures and a file with 4096 trailing zero
  // bytes. Each capture starts just before its own load, so the two log lists can be compared.
  testing::TempDir dir;
  const auto whole = BuildConfigFile({1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::vector<uint8_t>> files;
  for (size_t n = 0; n <= whole.size(); ++n)
    files.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
  files.push_back(BuildConfigFile({}, "another-marker", {.size = 57, .sum = {}}));
  files.push_back(BuildConfigFile({}, "another-marker", {.size = {}, .sum = 2999}));
  auto trailing = whole;
  trailing.resize(whole.size() + 4096, 0);  // bytes beyond the stated size
  files.push_back(trailing);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    testing::WriteFileBytes(dir.path() / "popconfig.upt", files[i]);
    LogCapture from_memory;
    auto expected = ParseConfig(files[i]);
    LogCapture from_file;
    auto config = OpenConfigFile(dir.File("popconfig.upt"));
    EXPECT_EQ(config->IsChecked(), expected->IsChecked());
    EXPECT_EQ(config->header_.file_size_, expected->header_.file_size_);
    EXPECT_EQ(config->header_.addend_sum_, expected->header_.addend_sum_);
    EXPECT_EQ(config->RunList().size(), expected->RunList().size());
    EXPECT_EQ(from_file.Lines(), from_memory.Lines());
  }
}

}  // namespace
}  // namespace zvxpp
