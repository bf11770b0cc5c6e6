// explain, simulate and preview keep every location they read or write
// inside their sandbox: absolute, relative and UNC mark files, and the
// registry; this machine's marks are read only when asked, and never
// written. upt marks lists the machine's marks and resets them on request.
#include "upt_sandbox.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"
#include "support/temp_dir.h"

namespace upt {
namespace {

namespace fs = std::filesystem;
namespace os = zvxpp::os;

// SandboxPath maps any location to a place under `root`. Drive letters, UNC shares, POSIX roots
// and relative paths each get their own top folder: C, UNC, ROOT and CWD.
TEST(UptSandboxPath, EveryLocationLandsInsideTheSandbox) {
  // The root is a Windows-style path, so the mapping is tested without touching the disk.
  const std::u16string root = u"R:\\sb";
  const struct {
    // `path` is the location as a configuration could name it; `expected` is where the sandbox
    // puts it.
    std::u16string_view path, expected;
  } cases[] = {
      {u"C:\\Vendor\\marks.ini", u"R:\\sb\\C\\Vendor\\marks.ini"},
      {u"c:/Vendor/../../../marks.ini", u"R:\\sb\\C\\marks.ini"},  // ".." never climbs out
      {u"\\\\server\\share\\marks.ini", u"R:\\sb\\UNC\\server\\share\\marks.ini"},
      {u"/etc/marks.ini", u"R:\\sb\\ROOT\\etc\\marks.ini"},
      {u"marks\\m.ini", u"R:\\sb\\CWD\\marks\\m.ini"},
      {u"..\\..\\m.ini", u"R:\\sb\\CWD\\m.ini"},
      {u"R:\\sb\\APPDATA\\m.ini", u"R:\\sb\\APPDATA\\m.ini"},  // already inside
      {u"r:/SB/m.ini", u"r:/SB/m.ini"},
      {u"R:\\sbx\\m.ini", u"R:\\sb\\R\\sbx\\m.ini"},  // a neighbour is not inside
      {u"C:\\a\\m.ini:stream", u"R:\\sb\\C\\a\\m.ini_stream"},
      {u"\\\\?\\C:\\x\\m.ini", u"R:\\sb\\UNC\\_\\C_\\x\\m.ini"},
      {u"C:\\a\\dots...", u"R:\\sb\\C\\a\\dots..._"},
  };
  // The message converts the UTF-16 path to std::string char by char, which is enough for the
  // ASCII cases here.
  for (const auto& c : cases) {
    EXPECT_EQ(SandboxPath(root, c.path), c.expected) << std::string(c.path.begin(), c.path.end());
  }
}

// The sandbox serves registry reads from the .reg file kSandboxRegistryFile in its folder. Writes
// must fail both with and without reading the machine's real marks.
TEST(UptSandbox, RegistryIsTheSandboxFileOrEmptyAndRefusesWrites) {
  zvxpp::testing::TempDir dir;
  // A Registry Editor export with one key and one string value, the only data the sandbox registry
  // holds in this test.
  std::ofstream(dir.path() / kSandboxRegistryFile)
      << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vendor]\r\n\"Seen\"=\"yes\"\r\n";
  // false: only the sandbox file is read; true: reads of the machine's own marks are allowed.
  for (const bool real_reads : {false, true}) {
    Sandbox sandbox(os::Current(), dir.path(), {}, real_reads);
    // While `installed` lives, os::Registry() goes through the sandbox's services. Its scope ends
    // each loop pass, so the second pass gets a fresh sandbox.
    os::ScopedOverride installed(sandbox.services());
    os::RegKey key = 0;
    const uint32_t opened = os::Registry().OpenRegKey(os::kHkeyCurrentUser, u"Software\\Vendor", os::kKeyRead, &key);
    // The value from the .reg file is checked only in the sandbox-only mode, where the key must
    // exist.
    if (!real_reads) {
      ASSERT_EQ(opened, os::kErrorSuccess);
      os::RegValue value;
      EXPECT_EQ(os::Registry().QueryRegValue(key, u"Seen", 64, &value), os::kErrorSuccess);
      // The key opened with kKeyRead can be read, but setting its value is refused with access
      // denied.
      EXPECT_EQ(os::Registry().SetRegValue(key, u"Seen", os::kRegSz, value.data), os::kErrorAccessDenied);
      os::Registry().CloseRegKey(key);
    }
    os::RegKey created = 0;
    // Creation may fail, and that is allowed. If it succeeds, setting a value in the new key must
    // still fail, so nothing reaches the registry in either mode.
    if (os::Registry().CreateRegKey(os::kHkeyCurrentUser, u"Software\\UptSandboxTest", os::kKeyAllAccess, &created) ==
        os::kErrorSuccess) {
      EXPECT_NE(os::Registry().SetRegValue(created, u"x", os::kRegSz, {}), os::kErrorSuccess) << real_reads;
      os::Registry().CloseRegKey(created);
    }
  }
}

// ---- the commands ----------------------------------------------------------------

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ToolRun {
  int exit_code;
  std::string out;
};

// Runs upt in the folder `cwd`; its output goes to a file beside it.
ToolRun RunIn(const fs::path& cwd, const std::string& args) {
  // The capture file goes to cwd's parent, so the folder the tool runs in holds only what the tool
  // itself writes. The test below counts exactly those files.
  const fs::path out = cwd.parent_path() / "stdout.txt";
  const std::string command =
      "cd '" + cwd.string() + "' && " + UPT_BINARY + " " + args + " >'" + out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), ReadText(out)};
}

// The sample configuration with its mark file at `location` (as written in
// the configuration), built into `dir`.
fs::path SampleWithMarksAt(const fs::path& dir, std::string location) {
  const fs::path sample = dir / "sample";
  fs::copy(UPT_SAMPLE_DIR, sample, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string json = ReadText(sample / "config.json");
  std::string escaped;
  // Doubles each backslash, because the location goes inside a JSON string in the raw config text.
  for (char c : location) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  // The sample's own mark location as it appears in the JSON text, with its backslash already
  // escaped.
  const std::string from = "%ZVXPP_SAMPLE_DATA%\\\\marks.ini";
  // The search resumes after the inserted text, so a `location` that contained the searched text
  // would not be replaced again.
  for (size_t at = json.find(from); at != std::string::npos; at = json.find(from, at + escaped.size())) {
    json.replace(at, from.size(), escaped);
  }
  std::ofstream(sample / "config.json", std::ios::binary) << json;
  const fs::path config = dir / "popconfig.upt";
  // The build runs in `dir` itself, so its stdout.txt lands in dir's parent, as RunIn places it.
  EXPECT_EQ(RunIn(dir, "build " + (sample / "config.json").string() + " -o " + config.string()).exit_code, 0);
  return config;
}

// Whether the mark file `file` under `dir` holds [section] key=value.
bool HoldsMark(const fs::path& dir, const std::string& file, const std::string& section, const std::string& key,
               const std::string& value) {
  // ReadMarkValues lists the values of all mark files under `dir`, with file paths relative to
  // `dir` such as "C/UptVendor/marks.ini".
  const std::vector<MarkValue> marks = ReadMarkValues(dir);
  return std::find(marks.begin(), marks.end(), MarkValue{file, section, key, value}) != marks.end();
}

// Every file and folder under `dir`, as sorted relative paths with '/' separators.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(entry.path().lexically_relative(dir).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// For four kinds of mark location, explain, simulate and preview run from a fresh cwd. Afterwards
// nothing may exist outside the sandbox except the preview's pages.
TEST(UptSandbox, ExplainSimulateAndPreviewWriteNothingOutsideTheSandbox) {
  zvxpp::testing::TempDir dir;
  // An absolute path on this machine, made unique by the temp folder. It must never be created.
  const fs::path outside = dir.path() / "outside";  // an absolute location of this machine
  const struct {
    std::string location;
    // Where simulate's mark file must appear inside the kept sandbox, by the same top folders as
    // SandboxPath: C, ROOT, CWD or UNC.
    std::string in_sandbox;  // where simulate's marks land, relative to the sandbox
  } cases[] = {
      {"C:\\UptVendor\\marks.ini", "C/UptVendor/marks.ini"},
      {outside.string() + "/marks.ini", "ROOT" + (outside / "marks.ini").generic_string()},
      {"relative\\marks.ini", "CWD/relative/marks.ini"},
      {"\\\\server\\share\\marks.ini", "UNC/server/share/marks.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const fs::path config = SampleWithMarksAt(dir.path(), c.location);
    const fs::path cwd = dir.path() / "cwd";
    fs::create_directories(cwd);
    const std::string host = " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json";

    const ToolRun explain = RunIn(cwd, "explain " + config.string() + host + " --today 2026-01-05");
    EXPECT_EQ(explain.exit_code, 0) << explain.out;
    ASSERT_TRUE(explain.out.starts_with("sandbox: ")) << explain.out;
    // Cuts the path out of "sandbox: <path> (removed afterwards)". 9 is the length of "sandbox: ",
    // so "sandbox: /tmp/s1 (removed afterwards)" gives "/tmp/s1".
    const std::string scratch = explain.out.substr(9, explain.out.find(" (removed afterwards)") - 9);
    EXPECT_FALSE(fs::exists(scratch)) << "the scratch sandbox is removed: " << scratch;

    const fs::path sandbox = dir.path() / "sandbox";
    const ToolRun simulate =
        RunIn(cwd, "simulate " + config.string() + host + " --days 2 --start 2026-01-05 --marks " + sandbox.string());
    EXPECT_EQ(simulate.exit_code, 0) << simulate.out;
    EXPECT_NE(simulate.out.find("sandbox: " + sandbox.string() + " (kept)"), std::string::npos) << simulate.out;
    // Two simulated days leave the PM Shown mark in the sandbox copy of the mark file.
    EXPECT_TRUE(HoldsMark(sandbox, c.in_sandbox, "PM", "Shown", "1")) << simulate.out;

    const ToolRun preview = RunIn(cwd, "preview " + config.string() + host + " --today 2026-01-05 --out pages");
    EXPECT_EQ(preview.exit_code, 0) << preview.out;

    EXPECT_FALSE(fs::exists(outside));
    // A relative "C:" folder beside cwd would mean a drive-letter path was taken as a relative
    // file name.
    EXPECT_FALSE(fs::exists(dir.path() / "C:")) << "nothing beside the command's folder";
    std::vector<std::string> left = Listing(cwd);
    // The one extra entry is the "pages" folder itself; everything else in cwd must be inside it.
    EXPECT_EQ(left.size(), 1u + Listing(cwd / "pages").size()) << "only the preview's pages in the current folder";
    // Removes cwd and the sandbox so the next case starts empty and its marks do not carry over.
    fs::remove_all(cwd);
    fs::remove_all(sandbox);
  }
}

// A real mark file says PM was shown. Without --read-real-marks explain ignores it; with the flag
// the mark holds PM back. The real file stays untouched either way.
TEST(UptSandbox, RealMarksAreReadOnlyWhenAskedAndNeverWritten) {
  zvxpp::testing::TempDir dir;
  const fs::path real = dir.path() / "real" / "marks.ini";
  fs::create_directories(real.parent_path());
  // Windows line ends, as in an INI file written on that platform. The file is compared byte for
  // byte after the run.
  const std::string real_text = "[PM]\r\nShown=1\r\n";
  std::ofstream(real, std::ios::binary) << real_text;
  const fs::path config = SampleWithMarksAt(dir.path(), real.string());
  const std::string args = config.string() + " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json";

  const ToolRun fresh = RunIn(dir.path(), "explain " + args + " --today 2026-01-05");
  EXPECT_NE(fresh.out.find("pm: offers node 4/1/1"), std::string::npos) << fresh.out;
  const ToolRun real_reads = RunIn(dir.path(), "explain " + args + " --today 2026-01-05 --read-real-marks");
  EXPECT_NE(real_reads.out.find("pm: nothing offered"), std::string::npos) << real_reads.out;
  // The output must tell the user that the real marks are read but never written.
  EXPECT_NE(real_reads.out.find("never written"), std::string::npos) << real_reads.out;

  const fs::path sandbox = dir.path() / "sandbox";
  const ToolRun simulate = RunIn(
      dir.path(), "simulate " + args + " --days 2 --start 2026-01-05 --read-real-marks --marks " + sandbox.string());
  EXPECT_EQ(simulate.exit_code, 0) << simulate.out;
  EXPECT_EQ(ReadText(real), real_text) << "the machine's marks stay as they were";
  // The sandbox copy of an absolute path: "ROOT" followed by the path with '/' separators. The
  // path starts with '/', so no separator is added.
  const std::string copy = "ROOT" + real.generic_string();
  // The real file's PM mark was copied into the sandbox, and simulate carried on from it.
  EXPECT_TRUE(HoldsMark(sandbox, copy, "PM", "Shown", "1")) << "the machine's marks, carried on in the sandbox";
  // HD2 Shown is not in the real file, so simulate wrote it, and only into the sandbox copy.
  EXPECT_TRUE(HoldsMark(sandbox, copy, "HD2", "Shown", "1")) << simulate.out;
}

// ---- upt marks ---------------------------------------------------------------------

TEST(UptMarks, ListsEveryValueWithItsUsersAndResetsWhatTheRecordsWrote) {
  zvxpp::testing::TempDir dir;
  const fs::path file = dir.path() / "real" / "marks.ini";
  fs::create_directories(file.parent_path());
  // Three values that records in the sample write, plus [Other] Mine, which no record names and
  // which a reset must keep.
  std::ofstream(file, std::ios::binary) << "[PM]\r\nShown=1\r\nClicked=1\r\n[HD2]\r\nShown=1\r\n[Other]\r\nMine=1\r\n";
  const fs::path config = SampleWithMarksAt(dir.path(), file.string());
  const std::string args = "marks " + config.string() + " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json";

  const ToolRun list = RunIn(dir.path(), args);
  EXPECT_EQ(list.exit_code, 0) << list.out;
  // The listing names the mark file at its real path on a line of its own before its values.
  EXPECT_NE(list.out.find(file.string() + "\n"), std::string::npos) << list.out;
  // Each value lists the entries that delete, read and write it, each with the node, the need and
  // the entry index.
  EXPECT_NE(list.out.find("  [PM] Shown = 1\n"
                          "    deleted by 4/1/1 need #0 delete entry 0\n"
                          "    read by 4/1/1 need #0 check entry 1\n"
                          "    written by 4/1/1 need #0 show entry 0\n"),
            std::string::npos)
      << list.out;
  // Values that records name but that the file lacks are listed as absent.
  EXPECT_NE(list.out.find("  [HD8] Shown = (absent)\n"), std::string::npos) << list.out;
  // A "*" in a recorded key is shown with the product word that replaces it.
  EXPECT_NE(list.out.find("  [HD2-2] vorShown = (absent)\n"), std::string::npos) << "the product word for \"*\"";

  // --dry-run prints each removal as "would remove" and changes nothing.
  const ToolRun dry = RunIn(dir.path(), args + " --reset --dry-run");
  EXPECT_NE(dry.out.find("would remove " + file.string() + " [PM] Shown (was 1)"), std::string::npos) << dry.out;
  EXPECT_TRUE(HoldsMark(file.parent_path(), "marks.ini", "PM", "Shown", "1")) << "a dry run changes nothing";

  // --node limits the reset to marks that node 2/1/1's records wrote: HD2 goes, PM stays.
  const ToolRun node = RunIn(dir.path(), args + " --reset --node 2/1/1");
  EXPECT_EQ(node.exit_code, 0) << node.out;
  EXPECT_FALSE(HoldsMark(file.parent_path(), "marks.ini", "HD2", "Shown", "1")) << node.out;
  EXPECT_TRUE(HoldsMark(file.parent_path(), "marks.ini", "PM", "Shown", "1")) << "another node's marks stay";

  const ToolRun all = RunIn(dir.path(), args + " --reset");
  EXPECT_EQ(all.exit_code, 0) << all.out;
  const std::vector<MarkValue> left = ReadMarkValues(file.parent_path());
  // A full reset removes every value the records wrote and keeps [Other] Mine, which is the only
  // value left.
  EXPECT_EQ(left, (std::vector<MarkValue>{{"marks.ini", "Other", "Mine", "1"}})) << all.out;
}

}  // namespace
}  // namespace upt
