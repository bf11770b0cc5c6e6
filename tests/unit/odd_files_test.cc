// Files that are not regular files where the library expects one.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "platform/os/os.h"
#include "platform/log.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

using testing::TempDir;

// Opening a FIFO waits for its other end; every file operation of the seam,
// and the INI file and the log on top of it, must fail at once instead (a
// hang here ends in the test runner's timeout).
TEST(OddFilesTest, AFifoAtAFilePathFailsAtOnce) {
  TempDir dir;
  const std::u16string fifo = dir.File("marks.ini");
  if (!testing::MakeFifo(fifo)) GTEST_SKIP() << "no FIFOs on this system";
  os::FileService& sys = os::Files();
  const std::vector<uint8_t> bytes = {'a'};
  EXPECT_FALSE(sys.FileExists(fifo));
  EXPECT_EQ(sys.ReadWholeFile(fifo).error(), os::kErrorAccessDenied);
  EXPECT_FALSE(sys.CreateEmptyFile(fifo));
  EXPECT_EQ(sys.OpenForAppend(fifo), nullptr);
  EXPECT_FALSE(sys.WriteWholeFile(fifo, bytes, os::WriteMode::kReplaceContent).ok());
  EXPECT_FALSE(sys.CopyWholeFile(fifo, dir.File("copy.ini")));
  EXPECT_FALSE(sys.CopyWholeFile(dir.File("missing.ini"), fifo));
  EXPECT_EQ(sys.AcquireFileLock(fifo, 100), nullptr);

  {
    IniFile ini(fifo);
    ini.WriteString(u"Promo", u"Shown", u"1");
    ini.UpdateFile();
    EXPECT_EQ(ini.ReadString(u"Promo", u"Shown", u""), u"1") << "the object still works in memory";
  }
  LogWriter log(fifo);
  EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace zvxpp
