// upt explain and simulate on the sample configuration, compared with
// golden text; the seam that keeps marks inside one folder; the error paths
// of the run commands.
//
// After an intended change of the output, rewrite a golden file with the
// command in its test (see kGoldenRuns) and review the difference.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/temp_dir.h"
#include "upt_host.h"

namespace upt {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string rather
// than an error, so a missing stdout or stderr capture compares as empty output.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary mode writes the text byte for byte, so "\n" is not turned into "\r\n". Any file already
// at the path is truncated first.
void WriteText(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the built upt binary through the shell, sending stdout and stderr to two files in `dir`.
// Each call overwrites the captures of the previous call in the same folder, so read the result
// before running again. `args` is pasted in unquoted, so paths that contain spaces would split.
CommandRun RunUpt(const std::string& args, const fs::path& dir) {
  const fs::path out = dir / "stdout.txt";
  const fs::path err = dir / "stderr.txt";
  const std::string command = std::string(UPT_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string();
  // std::system returns a wait status, not the exit code. WEXITSTATUS extracts the code the tool
  // passed to exit, which is what the tests compare against 0 or 2.
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), ReadText(out), ReadText(err)};
}

// The sample configuration built from its JSON source into `dir`.
fs::path BuildSample(const fs::path& dir) {
  const fs::path config = dir / "popconfig.upt";
  // Every test builds its own copy from the JSON source rather than sharing one file, so no test
  // depends on another's output. A failed build is recorded but the path is still returned, and
  // later runs then fail on the missing file.
  const CommandRun build = RunUpt("build " + std::string(UPT_SAMPLE_DIR) + "/config.json -o " + config.string(), dir);
  EXPECT_EQ(build.exit_code, 0) << build.err;
  return config;
}

// ---- golden runs on the sample ------------------------------------------------------

struct GoldenRun {
  // Name of the file whose text must equal the command's stdout after its first line.
  const char* golden;            // file in tools/upt/tests/golden
  // Command line with placeholders that Expand fills in before the run.
  const char* args;              // $CONFIG the sample configuration, $SAMPLE the sample folder, $DIR the test's folder
  // When set, this command runs first and must exit with 0. It prepares state, such as the mark
  // folder, that the compared command then reads.
  const char* before = nullptr;  // a run whose output is not compared, made first
};

// The sample host (German, licence 2, 14 trial days) sees every slot; a
// French host is refused by the language rule everywhere; a week of the
// sample host: the PM promotion shows once more after its delete cleared
// its show mark, the clicked icon hands over to the second-round icon, a
// delete clears the banner's show mark, the clicked banner retires; after
// a day with a click on the icon, the stored marks reject the PM promotion
// and the first icon.
const GoldenRun kGoldenRuns[] = {
    {"explain_sample.txt", "explain $CONFIG --host $SAMPLE/host.json --today 2026-01-05"},
    {"explain_french.txt", "explain $CONFIG --host $DIR/french.json --today 2026-01-05"},
    {"simulate_week.txt",
     "simulate $CONFIG --host $SAMPLE/host.json --days 7 --start 2026-01-05 --script $SAMPLE/week.txt"},
    {"explain_after_marks.txt", "explain $CONFIG --host $SAMPLE/host.json --today 2026-01-07 --marks $DIR/marks",
     "simulate $CONFIG --host $SAMPLE/host.json --days 1 --start 2026-01-05 --marks $DIR/marks --script "
     "$DIR/click.txt"},
};

// Replaces every occurrence of `name` with `value`. The search resumes after the inserted value,
// so a value that itself contains `name` is not expanded again. For example, "$DIR/a $DIR/b" with
// $DIR = "/t" becomes "/t/a /t/b" in two steps.
std::string Expand(std::string text, const std::string& name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

// Runs each entry of kGoldenRuns in order, all in one temporary folder. The last entry's `before`
// run writes $DIR/marks, which its explain then reads.
TEST(UptRunGolden, SampleOutputsMatchTheirGoldenText) {
  zvxpp::testing::TempDir dir;
  const fs::path config = BuildSample(dir.path());
  // Same licence and trial days as the sample host but language "fr", which the golden text
  // expects to be refused by every slot's language rule.
  WriteText(dir.path() / "french.json", R"({"nLicense": 2, "nTrialDay": 14, "sLan": "fr"})");
  // Script format is "<day> <slot> <action>": a click on the icon slot on day 1.
  WriteText(dir.path() / "click.txt", "1 icon click\n");
  // Expands $CONFIG, $SAMPLE and $DIR in that order. The placeholder names do not contain one
  // another, so the order does not change the result.
  auto expand = [&](const char* text) {
    std::string args = Expand(text, "$CONFIG", config.string());
    args = Expand(args, "$SAMPLE", UPT_SAMPLE_DIR);
    return Expand(args, "$DIR", dir.path().string());
  };
  for (const GoldenRun& golden : kGoldenRuns) {
    if (golden.before != nullptr) {
      // Only the exit code of the preparing run matters; its output is discarded with the next
      // call's captures.
      ASSERT_EQ(RunUpt(expand(golden.before), dir.path()).exit_code, 0) << golden.before;
    }
    const CommandRun run = RunUpt(expand(golden.args), dir.path());
    EXPECT_EQ(run.exit_code, 0) << golden.golden << ": " << run.err;
    // A successful run must print nothing to stderr. Warnings there would fail the test even with
    // the right stdout.
    EXPECT_EQ(run.err, "") << golden.golden;
    // The first line names the sandbox, a fresh folder each run.
    ASSERT_TRUE(run.out.starts_with("sandbox: ")) << run.out;
    // Drops everything up to and including the first newline, which is the sandbox line. The rest
    // must match the golden file byte for byte.
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), ReadText(fs::path(UPT_GOLDEN_DIR) / golden.golden))
        << golden.golden;
  }
}

// Licence 3 in the host file makes the license rule reject the first need of the first node in
// every slot. The JSON output must show that for all four slots.
TEST(UptRunGolden, ExplainJsonNamesTheChoiceAndTheRejectingRule) {
  zvxpp::testing::TempDir dir;
  const fs::path config = BuildSample(dir.path());
  WriteText(dir.path() / "english.json", R"({"nLicense": 3, "nTrialDay": 14, "sLan": "en"})");
  const CommandRun run = RunUpt(
      "explain " + config.string() + " --host " + (dir.path() / "english.json").string() + " --today 2026-01-05 --json",
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // nlohmann::json::parse throws on malformed output, which fails the test with the parser's
  // message.
  const nlohmann::json out = nlohmann::json::parse(run.out);
  EXPECT_EQ(out["today"], "2026-01-05");
  ASSERT_EQ(out["slots"].size(), 4u);
  for (const nlohmann::json& slot : out["slots"]) {
    // No slot offers anything, so "node", the chosen node, is null and the reason sits in the
    // tried "nodes" list.
    EXPECT_FALSE(slot["offered"]) << slot["slot"];
    EXPECT_TRUE(slot["node"].is_null());
    ASSERT_FALSE(slot["nodes"].empty()) << slot["slot"];
    const nlohmann::json& need = slot["nodes"][0]["needs"][0];
    EXPECT_FALSE(need["admits"]);
    // "rejected_by" names the rule that stopped the need. The last entry of the need's "rules"
    // list is the failing rule's outcome.
    EXPECT_EQ(need["rejected_by"]["rule"], "License") << need.dump();
    EXPECT_EQ(need["rules"].back()["outcome"], "fail");
  }
}

// ---- reasons ---------------------------------------------------------------------------

// The sample with `edit` applied to its JSON, built into `dir`.
fs::path EditedSample(const fs::path& dir, const std::function<void(nlohmann::ordered_json&)>& edit) {
  // Copies the whole sample folder, not just config.json, so relative image paths in the JSON
  // still resolve from the copy.
  const fs::path sample = dir / "sample";
  // overwrite_existing lets repeated calls in one test reuse dir/sample. Each call restores the
  // pristine files, so an edit from an earlier case does not carry over.
  fs::copy(UPT_SAMPLE_DIR, sample, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(ReadText(sample / "config.json"));
  edit(json);
  // ordered_json keeps the members in their original order. dump(1) indents by one space, which is
  // enough for build to read the file.
  WriteText(sample / "config.json", json.dump(1));
  const fs::path config = dir / "edited.upt";
  const CommandRun build = RunUpt("build " + (sample / "config.json").string() + " -o " + config.string(), dir);
  EXPECT_EQ(build.exit_code, 0) << build.err;
  return config;
}

// Each case breaks the sample so that the walk has nothing to try in some slot. The output must
// give the reason in the lines listed, matched as substrings.
TEST(UptRunReasons, ExplainSaysWhyNoNodeWasTried) {
  zvxpp::testing::TempDir dir;
  const struct {
    const char* what;
    std::function<void(nlohmann::ordered_json&)> edit;
    std::vector<std::string> lines;  // expected in the output
  } cases[] = {
      {"no images",
       [](nlohmann::ordered_json& j) { j["images"] = nlohmann::ordered_json::array(); },
       {"pm: nothing offered\n  no node was tried: the image store is empty",
        "icon: nothing offered\n  no node was tried: the image store is empty"}},
      {"nodes out of reach or elsewhere",
       [](nlohmann::ordered_json& j) {
         // Moves the first PM node to round 3. The walk only tries rounds 1 to the PM section's
         // node count (1 here), so node 4/3/1 is never reached.
         j["pm_nodes"][0]["round"] = 3;
         // Moves the third HD node to position 9, which leaves position 8, the newbanner slot,
         // with no node.
         j["hd_section"]["nodes"][2]["position"] = 9;
       },
       {"pm: nothing offered\n  no node was tried: the walk tries rounds and numbers 1 to 1 (the PM section's node "
        "count) at position 4, so it never reaches 4/3/1",
        "newbanner: nothing offered\n  no node was tried: no node at position 8"}},
      {"no HD nodes",
       [](nlohmann::ordered_json& j) { j["hd_section"]["nodes"] = nlohmann::ordered_json::array(); },
       {"banner: nothing offered\n  no node was tried: the HD section has no nodes"}},
  };
  for (const auto& c : cases) {
    const fs::path config = EditedSample(dir.path(), c.edit);
    const CommandRun run = RunUpt(
        "explain " + config.string() + " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json --today 2026-01-05",
        dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Each expected text spans two lines, the slot line and its indented reason, so it also checks
    // that the reason belongs to that slot.
    for (const std::string& line : c.lines)
      EXPECT_NE(run.out.find(line), std::string::npos) << c.what << "\n" << run.out;
  }
}

// Day 1 of a simulate run records the icon click in mark folder `m`. Explain on day 2 with those
// marks must show which check-list entry rejected the icon's node.
TEST(UptRunReasons, ExplainNamesTheEntryThatRejectedANeed) {
  zvxpp::testing::TempDir dir;
  const fs::path config = BuildSample(dir.path());
  WriteText(dir.path() / "click.txt", "1 icon click\n");
  const std::string host = " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json";
  ASSERT_EQ(RunUpt("simulate " + config.string() + host + " --days 1 --start 2026-01-05 --marks " +
                       (dir.path() / "m").string() + " --script " + (dir.path() / "click.txt").string(),
                   dir.path())
                .exit_code,
            0);
  const CommandRun run =
      RunUpt("explain " + config.string() + host + " --today 2026-01-06 --json --marks " + (dir.path() / "m").string(),
             dir.path());
  const nlohmann::json out = nlohmann::json::parse(run.out);
  // Slot index 1 is the icon slot; the same order pm, icon, banner, newbanner appears in the text
  // outputs above.
  const nlohmann::json& rejected = out["slots"][1]["nodes"][0]["needs"][0]["rejected_by"];
  EXPECT_EQ(rejected["rule"], "CheckPopFlag");
  EXPECT_EQ(rejected["entry"], 0);
  // The detail quotes the entry text as stored, with its Windows-style path and the
  // "file;section;key" form, then gives the check result: the key exists and the entry's code is
  // 0.
  EXPECT_EQ(rejected["detail"], "\"%ZVXPP_SAMPLE_DATA%\\marks.ini;HD2;Clicked\": key exists, code 0");
}

// ---- simulate over several runs ------------------------------------------------------

TEST(UptRunSimulate, ContinuesFromMarksAndExtendsTheRunToTheScript) {
  // Two simulate runs share one marks folder. The second continues from the first's marks and from
  // a later start date.
  zvxpp::testing::TempDir dir;
  const fs::path config = BuildSample(dir.path());
  const std::string marks = (dir.path() / "marks").string();
  const std::string args = "simulate " + config.string() + " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json";
  // First run: on day 1 the PM promotion is clicked and the banner skipped, which leaves marks for
  // the next run.
  WriteText(dir.path() / "first.txt", "1 pm click\n1 banner skip\n");
  ASSERT_EQ(RunUpt(args + " --days 1 --start 2026-01-05 --marks " + marks + " --script " +
                       (dir.path() / "first.txt").string(),
                   dir.path())
                .exit_code,
            0);
  // Day 3 of the script lies beyond --days 1: the run goes on to it.
  WriteText(dir.path() / "later.txt", "1 banner delete\n3 icon click\n");
  // The second run starts a day later with the same marks folder, and --json makes its days list
  // checkable.
  const CommandRun run = RunUpt(args + " --days 1 --start 2026-01-06 --json --marks " + marks + " --script " +
                                    (dir.path() / "later.txt").string(),
                                dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json out = nlohmann::json::parse(run.out);
  // Three days although --days is 1, because the script names day 3 and the run is extended to
  // reach it.
  ASSERT_EQ(out["days"].size(), 3u);
  const nlohmann::json& pm = out["days"][0]["slots"][0];
  EXPECT_FALSE(pm["offered"]) << "the click of the first run holds the PM promotion back";
  // held_back gives the node as round/number/position style key, the need index, the rule and the
  // entry that held it back.
  EXPECT_EQ(pm["held_back"], "4/1/1: need #0 CheckPopFlag entry 0");
  // The banner's show and its delete on one day: both changes are listed.
  const nlohmann::json& day1 = out["days"][0];
  // Marks are compared as whole objects, so every member, including "by", must match.
  auto has = [](const nlohmann::json& list, const nlohmann::json& mark) {
    return std::find(list.begin(), list.end(), mark) != list.end();
  };
  EXPECT_TRUE(has(day1["marks_written"], {{"file", "ZVXPP_SAMPLE_DATA/marks.ini"},
                                          {"section", "HD3"},
                                          {"key", "Shown"},
                                          {"value", "1"},
                                          {"by", "banner show"}}))
      << day1.dump(1);
  EXPECT_TRUE(
      has(day1["marks_removed"],
          {{"file", "ZVXPP_SAMPLE_DATA/marks.ini"}, {"section", "HD3"}, {"key", "Shown"}, {"by", "banner delete"}}))
      << day1.dump(1);
  // On day 3 the icon slot shows and is then clicked; the actions are listed in the order they
  // happened.
  EXPECT_EQ(out["days"][2]["slots"][1]["actions"], nlohmann::json({"show", "click"}));
}

// ---- the seam ----------------------------------------------------------------------------

TEST(UptHostOs, EnvironmentAndShellFoldersResolveInsideTheMarkFolder) {
  zvxpp::testing::TempDir dir;
  // HostOs roots every environment and shell folder under `dir`. The last argument is the local
  // date it reports, checked below as 2024-01-01.
  HostOs os(zvxpp::os::Current(), dir.path(), 45292);  // 2024-01-01
  // The temp folder in the library's own UTF-16 path form, which the expected Windows-style paths
  // are built from.
  const std::u16string base = zvxpp::testing::ToLibraryPath(dir.path());
  // Turns '/' into '\\', so the expectations compare against the backslash paths that HostOs
  // produces.
  auto windows = [](std::u16string text) {
    for (char16_t& c : text) c = c == u'/' ? u'\\' : c;
    return text;
  };
  const std::u16string root = windows(base);
  // A %NAME% variable becomes a folder of that name inside the mark folder, followed by the rest
  // of the path.
  EXPECT_EQ(os.ExpandEnvironment(u"%APPDATA%\\Vendor\\m.ini"), root + u"\\APPDATA\\Vendor\\m.ini");
  // Text with lone or doubled percent signs and no variable name between them passes through
  // unchanged.
  EXPECT_EQ(os.ExpandEnvironment(u"100% sure %% %"), u"100% sure %% %");
  // A path without variables is returned as written; mapping it into the sandbox happens
  // elsewhere.
  EXPECT_EQ(os.ExpandEnvironment(u"C:\\fixed\\m.ini"), u"C:\\fixed\\m.ini");
  EXPECT_EQ(os.EnvironmentVariable(u"ProgramData"), root + u"\\ProgramData");
  // The test expects shell folder 0x1C to resolve to the LOCALAPPDATA folder under the root.
  EXPECT_EQ(os.ShellFolderPath(0, 0x1C), root + u"\\LOCALAPPDATA");
  // The fixed date passed to the constructor, not the real clock, so the outcome does not depend
  // on when the test runs.
  const zvxpp::os::LocalDateTime now = os.LocalNow();
  EXPECT_EQ(now.year, 2024);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
}

// ---- errors --------------------------------------------------------------------------------

TEST(UptRunErrors, BadInputIsOneLineNamingTheFile) {
  // Each case must end with exit code 2, an empty stdout and exactly one stderr line that contains
  // `expected`.
  zvxpp::testing::TempDir dir;
  const fs::path config = BuildSample(dir.path());
  const std::string good_host = std::string(UPT_SAMPLE_DIR) + "/host.json";
  struct Case {
    // Some cases need an input file with bad content; cases with nullptr point at a file that is
    // never written.
    const char* file_name;  // written with `content` when set
    const char* content;
    std::string args;
    std::string expected;  // part of the one error line
  };
  // Trailing "/" so that `d + name` forms a path inside the temp folder.
  const std::string d = dir.path().string() + "/";
  const std::string c = config.string();
  const Case cases[] = {
      {nullptr, nullptr, "explain " + c + " --host " + d + "none.json", d + "none.json: cannot read"},
      {"syntax.json", "{\"nPt\": ", "explain " + c + " --host " + d + "syntax.json", "syntax.json: JSON syntax error"},
      {"type.json", "{\"nLicense\": \"2\"}", "explain " + c + " --host " + d + "type.json",
       "type.json: $.nLicense: expected an integer"},
      {"unknown.json", "{\"sLanguage\": \"de\"}", "simulate " + c + " --days 2 --host " + d + "unknown.json",
       "unknown.json: $.sLanguage: unknown member"},
      {"array.json", "[1]", "explain " + c + " --host " + d + "array.json", "must be a JSON object"},
      {nullptr, nullptr, "explain " + c + " --host " + good_host + " --today 2026-02-30",
       "2026-02-30: --today expects a date as YYYY-MM-DD"},
      {nullptr, nullptr, "simulate " + c + " --days 2 --host " + good_host + " --start tomorrow",
       "tomorrow: --start expects a date"},
      {"action.txt", "1 pm show\n2 pm jump\n",
       "simulate " + c + " --days 2 --host " + good_host + " --script " + d + "action.txt",
       "action.txt: line 2: unknown action \"jump\""},
      {"day.txt", "0 icon click\n", "simulate " + c + " --days 2 --host " + good_host + " --script " + d + "day.txt",
       "day.txt: line 1: day \"0\" is not a number from 1 to 3660"},
      {"slot.txt", "1 tip click\n", "simulate " + c + " --days 2 --host " + good_host + " --script " + d + "slot.txt",
       "slot.txt: line 1: unknown slot \"tip\""},
      {"close.txt", "1 icon close\n",
       "simulate " + c + " --days 2 --host " + good_host + " --script " + d + "close.txt",
       "close.txt: line 1: close applies to pm"},
      {"short.txt", "1 icon\n", "simulate " + c + " --days 2 --host " + good_host + " --script " + d + "short.txt",
       "short.txt: line 1: expected \"<day> <slot> <action>\""},
      {nullptr, nullptr, "explain " + d + "missing.upt --host " + good_host, "missing.upt: cannot read"},
      {"junk.upt", "not a configuration", "explain " + d + "junk.upt --host " + good_host,
       "junk.upt: not a popconfig.upt or configuration JSON"},
      {nullptr, nullptr, "simulate " + c + " --host " + good_host + " --days 0", "--days expects 1 to 3660"},
      {"blocker", "a file", "preview " + c + " --out " + d + "blocker/pages",
       "blocker/pages: cannot create the folder"},
      {nullptr, nullptr, "preview " + c + " --out " + d + "pages --host " + d + "none.json",
       d + "none.json: cannot read"},
  };
  for (const Case& test : cases) {
    // The file is written just before its case. Case files have distinct names, so no case sees
    // another's file.
    if (test.file_name != nullptr) WriteText(dir.path() / test.file_name, test.content);
    const CommandRun run = RunUpt(test.args, dir.path());
    // Exit code 2 marks bad input, as opposed to the 0 of the runs above.
    EXPECT_EQ(run.exit_code, 2) << test.args;
    EXPECT_NE(run.err.find(test.expected), std::string::npos) << test.args << "\n" << run.err;
    // Exactly one newline means one error line, with no stack of follow-up messages.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "") << test.args;
  }
  // The last case fails on its host file after --out names dir/pages. The folder must not exist,
  // so preview checks its inputs before it creates anything.
  EXPECT_FALSE(fs::exists(dir.path() / "pages")) << "nothing is written for a failed preview";
  for (const char* command : {"explain", "simulate", "preview"}) {
    // --help on each run command must succeed with exit code 0.
    EXPECT_EQ(RunUpt(std::string(command) + " --help", dir.path()).exit_code, 0) << command;
  }
}

}  // namespace
}  // namespace upt
