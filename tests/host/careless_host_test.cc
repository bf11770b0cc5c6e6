// What a careless host does to the library: it exits without unloading,
// hands numbers where text addresses belong, and names a huge file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host_loader.h"
#include "support/child_process.h"
#include "support/host_support.h"

namespace {

namespace fs = std::filesystem;
using zvxpp::testing::ChildProcess;

fs::path ExitHostProgram() {
#if defined(_WIN32)
  return fs::path(zvxpp_host::ExecutableFolder()) / "zvxpp_exit_host.exe";
#else
  return fs::path(zvxpp_host::ExecutableFolder()) / "zvxpp_exit_host";
#endif
}

// A folder of its own with a copy of the library, so that the log the
// library writes beside itself is this test's alone.
class OwnLibraryCopy {
 public:
  explicit OwnLibraryCopy(const std::string& name)
      : dir_(fs::path(zvxpp_host::ExecutableFolder()) / ("careless_host_" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(zvxpp_host::ExecutableFolder()) / zvxpp_host::LibraryFileName(), library());
  }
  ~OwnLibraryCopy() { fs::remove_all(dir_); }

  fs::path library() const { return dir_ / zvxpp_host::LibraryFileName(); }
  fs::path log() const { return dir_ / zvxpp_host::LogFileName(); }
  fs::path File(const std::string& name) const { return dir_ / name; }

  // Runs the exit host on `config` with the debug switch; its exit code.
  int RunExitHost(const fs::path& config) const {
    ChildProcess host(ExitHostProgram(),
                      {library().string(), config.string(), File("peak.txt").string(), "/formdebuglog"});
    return host.Wait();
  }
  long PeakKib() const {
    long kib = -1;
    std::ifstream(File("peak.txt")) >> kib;
    return kib;
  }

 private:
  fs::path dir_;
};

// Hosts exit with the library loaded; its detach then still finds all it
// needs (the sanitizers of the test build end the host with an error code
// otherwise) and writes the last line.
TEST(CarelessHostTest, ExitWithTheLibraryLoaded) {
  OwnLibraryCopy copy("exit");
  zvxpp_host_test::WriteMinimalConfig(copy.File("popconfig.upt"));
  ASSERT_EQ(copy.RunExitHost(copy.File("popconfig.upt")), 0);
  const auto lines = zvxpp_host_test::ReadLogMessages(copy.log());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), u"[ZVXPP.dll]Enter ZVXPP.dll");
  EXPECT_EQ(lines.back(), u"[ZVXPP.dll]Leave ZVXPP.dll");
}

// A 2 GiB file (a valid configuration followed by a hole) fails the size
// test from its header alone, in both families, at the cost of a few
// kilobytes.
TEST(CarelessHostTest, OversizedConfigurationIsNotRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "sparse files of the POSIX file systems";
#else
  OwnLibraryCopy copy("oversized");
  const fs::path config = copy.File("popconfig.upt");
  zvxpp_host_test::WriteMinimalConfig(config);
  fs::resize_file(config, uintmax_t{2} << 30);
  ASSERT_EQ(copy.RunExitHost(config), 0);
  EXPECT_GT(copy.PeakKib(), 0);
  EXPECT_LT(copy.PeakKib(), 100 * 1024);
  const auto lines = zvxpp_host_test::ReadLogMessages(copy.log());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), u"[File Error] FileSize"), 2);
#endif
}

// Numbers that cannot be, or do not point at, a readable text: both
// families load and take them as absent (the unit tests check what each
// then takes instead).
TEST(CarelessHostTest, NumbersWhereTextAddressesBelong) {
  const fs::path dir = fs::path(zvxpp_host::ExecutableFolder());
  const fs::path config = dir / "careless_numbers.upt";
  zvxpp_host_test::WriteMinimalConfig(config);
  zvxpp_host::Library library(zvxpp_host::ExecutableFolder() + zvxpp_host::LibraryFileName());
  zvxpp_host::Api api(library);
  const std::u16string path = config.u16string();
  const std::vector<std::vector<std::u16string>> descriptions = {
      {u"sLan=1033"},
      {u"sVersion=7"},
      {u"sLan=-1"},
      {u"sInsur=12345"},
      {u"sInsur=140737488355327", u"sLan=9223372036854775807", u"sVersion=-9223372036854775808"},
  };
  for (const auto& lines : descriptions) {
    ZvxList* description = api.NVL_Create();
    for (const auto& line : lines) api.NVL_Add(description, line.c_str());
    EXPECT_EQ(api.PM_LoadConfig(path.c_str(), description), 1);
    EXPECT_EQ(api.HD_LoadConfig(path.c_str(), description), 1);
    api.NVL_Free(description);
  }
  api.PM_UnLoad();
  api.HD_UnLoad();
  fs::remove(config);
}

}  // namespace
