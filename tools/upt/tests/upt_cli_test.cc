// The upt command line: exit codes, error lines, inputs and outputs, run
// as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/config_builder.h"
#include "support/temp_dir.h"
#include "upt_bytes.h"
#include "upt_fixtures.h"
#include "upt_json.h"

namespace upt {
namespace {

namespace fs = std::filesystem;
using zvxpp::testing::BuildWholeConfig;
using zvxpp::testing::ConfigFixture;
using zvxpp::testing::SampleConfigFixture;
using namespace upt::testing;

struct UptRun {
  int exit_code;
  std::string err;
  std::string out;
};

// Runs the binary through the shell with `args` appended as they are, so each path in them must be
// free of spaces. Both streams are redirected to files in `dir`, read back whole and then removed,
// so a later count of the directory's entries sees only the test's own files. WEXITSTATUS takes
// the exit code out of the status that std::system returns.
UptRun RunUpt(const std::string& args, const fs::path& dir) {
  const fs::path err = dir / "stderr.txt";
  const fs::path out = dir / "stdout.txt";
  const std::string command = std::string(UPT_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  UptRun run{WEXITSTATUS(status), ReadText(err), ReadText(out)};
  fs::remove(err);
  fs::remove(out);
  return run;
}

// Each malformed JSON input to build must give exit 2 and exactly one stderr line that names the
// file and the fault's JSON path. It must also leave no output file and no temporary file.
TEST(UptCommandLine, BadJsonIsOneLineWithItsPathAndNoOutput) {
  zvxpp::testing::TempDir dir;
  const fs::path sample = dir.path() / "sample.upt";
  const Bytes bytes = BuildWholeConfig(SampleConfigFixture());
  std::ofstream(sample, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The dump of the sample is the valid JSON that every case starts from; ASSERT stops the test if
  // even that fails.
  ASSERT_EQ(RunUpt("dump " + sample.string() + " -o " + (dir.path() / "good.json").string(), dir.path()).exit_code, 0);
  std::ifstream in(dir.path() / "good.json");
  const ordered_json good = ordered_json::parse(in);

  // change edits a copy of the good JSON; a null change stands for a cut-off file instead.
  // expected is a substring the single error line must contain.
  struct BadJson {
    std::function<void(ordered_json&)> change;  // none: a syntax error
    const char* expected;
  };
  // The limits differ by field: round 256 is outside 0-255, but codes already reject 255 (range
  // 0-254) as well as -1. The codes[0] case with 255 checks only the tail of the path.
  const BadJson cases[] = {
      {nullptr, "JSON syntax error"},
      {[](ordered_json& j) { j["pm_nodes"][0]["round"] = "one"; },
       "$.pm_nodes[0].round: expected an integer, found string"},
      {[](ordered_json& j) { j["pm_nodes"][0].erase("window"); }, "$.pm_nodes[0]: missing required field \"window\""},
      {[](ordered_json& j) { j["pm_nodes"][0]["round"] = 256; }, "$.pm_nodes[0].round: 256 is out of range 0-255"},
      {[](ordered_json& j) { j["pm_nodes"][0]["needs"][0]["licences"]["codes"][0] = 255; },
       "codes[0]: 255 is out of range 0-254"},
      {[](ordered_json& j) { j["pm_nodes"][0]["needs"][0]["licences"]["codes"][0] = -1; },
       "$.pm_nodes[0].needs[0].licences.codes[0]: -1 is out of range 0-254"},
      {[](ordered_json& j) { j["hd_section"]["nodes"][0]["round"] = 1.5; },
       "$.hd_section.nodes[0].round: expected an integer, found number"},
      {[](ordered_json& j) { j["hd_section"]["nodes"][0]["colour"] = 1; },
       "$.hd_section.nodes[0].colour: unknown field"},
      {[](ordered_json& j) { j["pm_nodes"][0]["stats"][0]["text"] = std::string(300, 'x'); },
       "$.pm_nodes[0].stats[0]: the entry's length in bytes 300 is beyond the field's limit of 255"},
      {[](ordered_json& j) { j["pm_nodes"][0]["url"]["urls"][0]["key"] = "en/*/*/1"; }, "keys have three parts"},
      {[](ordered_json& j) { j["pm_nodes"][0]["needs"][0]["dates_en"]["first"] = "2024-02-30"; }, "expected a date"},
      {[](ordered_json& j) { j["images"][0]["data"] = "@@@@"; }, "$.images[0].data: expected base64 text"},
  };
  // Every case reuses the same input and output names, so an out.upt wrongly left by one case also
  // fails the output check of each later case.
  const fs::path json_file = dir.path() / "config.json";
  const fs::path output = dir.path() / "out.upt";
  for (const BadJson& test : cases) {
    if (test.change) {
      // Each case edits a fresh copy, so edits never pile up from one case to the next.
      ordered_json bad = good;
      test.change(bad);
      WriteText(json_file, bad.dump());
    } else {
      // Only the first 200 characters of the dumped text are kept, which cuts the document off
      // mid-way and gives the syntax-error case.
      WriteText(json_file, good.dump().substr(0, 200));
    }
    UptRun run = RunUpt("build " + json_file.string() + " -o " + output.string(), dir.path());
    EXPECT_EQ(run.exit_code, 2) << test.expected;
    EXPECT_NE(run.err.find(json_file.string() + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(test.expected), std::string::npos) << run.err;
    // Exactly one newline: the whole diagnosis is a single line, with no usage text or second
    // message after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(output)) << test.expected;
  }
  // Three entries are expected: sample.upt, good.json and config.json. RunUpt removes its capture
  // files, so any further entry is something build left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
      << "no temporary file is left behind";
}

// The image files are written beside the JSON text; one that cannot be
// written fails the dump, which then leaves no JSON and no temporary file.
TEST(UptCommandLine, AnImageThatCannotBeWrittenFailsTheDump) {
  zvxpp::testing::TempDir dir;
  const fs::path config = dir.path() / "sample.upt";
  const Bytes bytes = BuildWholeConfig(SampleConfigFixture());
  std::ofstream(config, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const fs::path images = dir.path() / "img";
  fs::create_directories(images / "bg.png");  // a folder where the first image goes
  const fs::path json = dir.path() / "sample.json";
  const UptRun run =
      RunUpt("dump " + config.string() + " -o " + json.string() + " --images " + images.string(), dir.path());
  EXPECT_EQ(run.exit_code, 2);
  // Only the image path and the replace step are checked; the system's own reason that follows
  // them is not.
  EXPECT_NE(run.err.find("cannot write an image file: " + (images / "bg.png").string() + ": cannot replace the file: "),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(fs::exists(json));
  // No name in the output folder or the images folder may contain .tmp after the failed dump.
  for (const fs::path& folder : {dir.path(), images}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
  }
}

// A clean file dumps, rebuilds and lints with exit 0; lint findings give 1; an unreadable or
// missing input and an unknown subcommand give 2; --help and --version end through CLI::Success
// with 0.
TEST(UptCommandLine, ExitCodesOfDumpBuildAndLint) {
  zvxpp::testing::TempDir dir;
  const fs::path clean = dir.path() / "clean.upt";
  const Bytes bytes = BuildWholeConfig(CleanConfig());
  auto write = [](const fs::path& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write(clean, bytes);
  const std::string json = (dir.path() / "clean.json").string();
  EXPECT_EQ(RunUpt("dump " + clean.string() + " -o " + json + " --images " + (dir.path() / "img").string(), dir.path())
                .exit_code,
            0);
  EXPECT_EQ(RunUpt("build " + json + " -o " + (dir.path() / "again.upt").string(), dir.path()).exit_code, 0);
  std::string error;
  // Building the dumped JSON must give back the original file byte for byte, images included.
  EXPECT_EQ(ReadFile(dir.path() / "again.upt", error), bytes);
  // --today gives lint a fixed date, so the result does not depend on the day the test runs; lint
  // reads both the binary and the JSON form.
  EXPECT_EQ(RunUpt("lint --today 2025-12-09 " + clean.string(), dir.path()).exit_code, 0);
  EXPECT_EQ(RunUpt("lint --today 2025-12-09 " + json, dir.path()).exit_code, 0);

  ConfigFixture faulty = CleanConfig();
  // Moving the PM node from position 4 to 9 still gives a readable file, so lint reports a finding
  // and exits 1, not 2.
  faulty.pm_nodes[0].pos = 9;
  write(dir.path() / "faulty.upt", BuildWholeConfig(faulty));
  EXPECT_EQ(RunUpt("lint " + (dir.path() / "faulty.upt").string(), dir.path()).exit_code, 1);

  // Dropping the last 5 bytes makes the file unreadable for both dump and lint, and each error
  // must name cut.upt.
  Bytes truncated(bytes.begin(), bytes.end() - 5);
  write(dir.path() / "cut.upt", truncated);
  for (const char* command : {"dump", "lint"}) {
    UptRun run = RunUpt(std::string(command) + " " + (dir.path() / "cut.upt").string(), dir.path());
    EXPECT_EQ(run.exit_code, 2) << command;
    EXPECT_NE(run.err.find("cut.upt"), std::string::npos) << run.err;
  }
  UptRun missing = RunUpt("dump " + (dir.path() / "none.upt").string(), dir.path());
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("none.upt: cannot read: no such file"), std::string::npos) << missing.err;
  EXPECT_EQ(RunUpt("frobnicate", dir.path()).exit_code, 2);
  EXPECT_EQ(RunUpt("build --help", dir.path()).exit_code, 0);
  EXPECT_EQ(RunUpt("--version", dir.path()).exit_code, 0);
}

// upt tells a binary configuration from JSON by its content, not its extension, and accepts a
// UTF-8 byte order mark before the JSON.
TEST(UptCommandLine, BinaryOrJsonByContentWithOrWithoutAByteOrderMark) {
  zvxpp::testing::TempDir dir;
  const fs::path binary = dir.path() / "config.dat";  // the name says nothing
  WriteBytes(binary, BuildWholeConfig(CleanConfig()));
  const fs::path json = dir.path() / "config.txt";
  ASSERT_EQ(RunUpt("dump " + binary.string() + " -o " + json.string(), dir.path()).exit_code, 0);
  const fs::path bom = dir.path() / "bom.json";
  // The same JSON as config.txt, with the three bytes of a UTF-8 byte order mark in front.
  WriteText(bom, "\xEF\xBB\xBF" + ReadText(json));
  const fs::path host = dir.path() / "host.json";
  WriteText(host, "\xEF\xBB\xBF{\"sLan\": \"de\"}");
  const fs::path out = dir.path() / "preview";
  // Each of the three forms must pass lint, explain with a host file, and preview.
  for (const fs::path& input : {binary, json, bom}) {
    const std::string file = input.string();
    EXPECT_EQ(RunUpt("lint --today 2025-12-09 " + file, dir.path()).exit_code, 0) << file;
    EXPECT_EQ(RunUpt("explain " + file + " --host " + host.string(), dir.path()).exit_code, 0) << file;
    // Every need of the clean configuration has the language mask 0.
    const UptRun preview = RunUpt("preview " + file + " --out " + out.string(), dir.path());
    EXPECT_EQ(preview.exit_code, 0) << file << ": " << preview.err;
  }
  // JSON read after a byte order mark builds the same bytes as the binary it was dumped from.
  EXPECT_EQ(RunUpt("build " + bom.string() + " -o " + (dir.path() / "again.upt").string(), dir.path()).exit_code, 0);
  std::string error;
  EXPECT_EQ(ReadFile(dir.path() / "again.upt", error), ReadFile(binary, error));

  const fs::path neither = dir.path() / "notes.txt";
  WriteText(neither, "hello, this is no configuration at all\n");
  // Every command that reads a configuration gives the same single line for text that is neither
  // kind. Each command gets the options it requires, so only the input is at fault.
  for (const std::string command : {"dump", "lint", "build", "explain", "preview"}) {
    std::string args = command + " " + neither.string();
    if (command == "build") args += " -o " + (dir.path() / "x.upt").string();
    if (command == "explain") args += " --host " + host.string();
    if (command == "preview") args += " --out " + out.string();
    const UptRun run = RunUpt(args, dir.path());
    EXPECT_EQ(run.exit_code, 2) << command;
    EXPECT_EQ(run.err, neither.string() + ": not a popconfig.upt or configuration JSON\n") << command;
  }
}

// lint --json still writes a JSON object to stdout when it fails before linting: a missing file, a
// cut file, a bad --today or an unknown option. Each of these gives exit 2, a problem text and a
// findings array.
TEST(UptCommandLine, LintJsonIsJsonEvenWhenTheFileCannotBeRead) {
  zvxpp::testing::TempDir dir;
  const fs::path cut = dir.path() / "cut.upt";
  Bytes bytes = BuildWholeConfig(CleanConfig());
  bytes.resize(bytes.size() - 5);
  WriteBytes(cut, bytes);
  const struct {
    std::string args;
    const char* problem;
  } cases[] = {
      {(dir.path() / "none.upt").string(), "cannot read: no such file"},
      {cut.string(), "the data ends"},
      {"--today 2025-02-30 " + cut.string(), "--today expects a date"},
      {"--frobnicate " + cut.string(), "frobnicate"},
  };
  for (const auto& test : cases) {
    const UptRun run = RunUpt("lint --json " + test.args, dir.path());
    EXPECT_EQ(run.exit_code, 2) << test.args;
    ordered_json out;
    // stdout must hold nothing but the JSON, or parsing throws.
    ASSERT_NO_THROW(out = ordered_json::parse(run.out)) << run.out;
    EXPECT_NE(out["problem"].get<std::string>().find(test.problem), std::string::npos) << out.dump();
    EXPECT_TRUE(out["findings"].is_array());
  }
}

TEST(UptCommandLine, HelpSeedSelfOverwriteAndWriteErrors) {
  zvxpp::testing::TempDir dir;
  UptRun help = RunUpt("help", dir.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("schema"), std::string::npos) << help.out;
  help = RunUpt("help lint", dir.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--json"), std::string::npos) << help.out;
  // Help for an unknown command is an error with exit 2, unlike plain help and help lint.
  EXPECT_EQ(RunUpt("help frobnicate", dir.path()).exit_code, 2);

  const fs::path binary = dir.path() / "clean.upt";
  const Bytes bytes = BuildWholeConfig(CleanConfig());
  WriteBytes(binary, bytes);
  // An output path equal to the input path is refused before anything is written; the check at the
  // end shows the input is left unchanged.
  const UptRun self = RunUpt("dump " + binary.string() + " -o " + binary.string(), dir.path());
  EXPECT_EQ(self.exit_code, 2);
  EXPECT_NE(self.err.find("is the input file"), std::string::npos) << self.err;
  std::string error;
  EXPECT_EQ(ReadFile(binary, error), bytes);

  const fs::path json = dir.path() / "clean.json";
  ASSERT_EQ(RunUpt("dump " + binary.string() + " -o " + json.string(), dir.path()).exit_code, 0);
  ordered_json root = ordered_json::parse(ReadText(json));
  // With the header removed, build makes one itself. The same --seed gives the same bytes, and
  // another seed gives different bytes.
  root.erase("header");
  WriteText(json, root.dump());
  auto build = [&](const std::string& seed, const std::string& name) {
    EXPECT_EQ(RunUpt("build " + json.string() + " -o " + (dir.path() / name).string() + seed, dir.path()).exit_code, 0);
    // A file that cannot be read compares as empty bytes instead of throwing from the optional.
    return ReadFile(dir.path() / name, error).value_or(Bytes());
  };
  EXPECT_EQ(build(" --seed 7", "a.upt"), build(" --seed 7", "b.upt"));
  EXPECT_NE(build(" --seed 7", "a.upt"), build(" --seed 8", "c.upt"));

  // The parent folder does not exist, so the write fails. The whole stderr is matched, including
  // the system's reason text.
  const fs::path unwritable = dir.path() / "no-such-folder" / "out.upt";
  const UptRun failed = RunUpt("build " + json.string() + " -o " + unwritable.string(), dir.path());
  EXPECT_EQ(failed.exit_code, 2);
  EXPECT_EQ(failed.err, unwritable.string() + ": cannot write the file: No such file or directory\n");
}

// The HD node is built at position 2 with a button text under Key(255, 255, 255). After the dump,
// the JSON moves it to position 3, and build must refuse with a message that names the dependence
// on the position and the new position 3.
TEST(UptCommandLine, MovingAnHdNodeSaysItsWindowDependsOnThePosition) {
  zvxpp::testing::TempDir dir;
  ConfigFixture config = CleanConfig();
  config.hd->nodes[0].pos = 2;
  config.hd->nodes[0].window.btn_text = {{zvxpp::testing::Key(255, 255, 255), Utf16(u"Open")}};
  const fs::path binary = dir.path() / "icon.upt";
  WriteBytes(binary, BuildWholeConfig(config));
  const fs::path json = dir.path() / "icon.json";
  ASSERT_EQ(RunUpt("dump " + binary.string() + " -o " + json.string(), dir.path()).exit_code, 0);
  ordered_json root = ordered_json::parse(ReadText(json));
  root["hd_section"]["nodes"][0]["position"] = 3;
  WriteText(json, root.dump());
  const UptRun run = RunUpt("build " + json.string() + " -o " + (dir.path() / "out.upt").string(), dir.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("depend on the node's position"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("this node is at position 3"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace upt
