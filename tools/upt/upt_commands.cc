/*
 * Runs the tool's subcommands and registers them with the command-line parser. Each command reads
 * its input through LoadConfig, does its work and returns an exit code, and every failure goes
 * through Fail, which prints "name: problem" on standard error. RegisterCommands ties each
 * subcommand's options to an argument struct held by a shared pointer in its callback, and the
 * callback stores the command's result in the caller's exit_code. dump turns a binary
 * configuration into JSON, build does the reverse through EncodeDocument and an atomic write, and
 * lint prints findings as text or JSON; the other commands are handed to their own functions.
 */
#include "upt_commands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>

#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_explain.h"
#include "upt_input.h"
#include "upt_json.h"
#include "upt_lint.h"
#include "upt_marks.h"
#include "upt_preview.h"
#include "upt_schema.h"
#include "upt_simulate.h"

namespace upt {

namespace fs = std::filesystem;

namespace {

// Every error path in this file ends here, so messages keep the "name: problem" form and the same
// exit code.
int Fail(const std::string& file, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", file.c_str(), problem.c_str());
  return kExitBadInput;
}

// The header fields the writer would draw at random, drawn from `seed`
// the same way on every system.
HeaderFill SeededHeader(uint64_t seed) {
  // The standard fixes the output sequence of mt19937_64 for a given seed, and only raw draws are
  // used, with no distributions, so the same --seed gives the same header bytes everywhere. The
  // five draws are taken in a fixed order; reordering them would change the file produced for an
  // existing seed.
  std::mt19937_64 random(seed);
  HeaderFill fill;
  fill.num1 = static_cast<uint16_t>(random());
  fill.add1 = static_cast<uint16_t>(random());
  fill.num2 = static_cast<uint16_t>(random());
  fill.add2 = static_cast<uint16_t>(random());
  fill.num3 = static_cast<uint8_t>(random());
  return fill;
}

// For example, a damage at offset 120 gives "offset 120: " followed by its problem sentence.
std::string DamageLine(const Damage& damage) {
  return "offset " + std::to_string(damage.offset) + ": " + damage.problem;
}

}  // namespace

// ---- dump --------------------------------------------------------------------

int Dump(const DumpArgs& args) {
  // The error code absorbs failures: when the output does not exist yet, equivalent reports false
  // through ec, and dump goes on.
  std::error_code ec;
  if (!args.output.empty() && fs::equivalent(args.input, args.output, ec)) {
    return Fail(args.output, "is the input file; dump writes the JSON to another file");
  }
  std::string error;
  LoadOptions load;
  // dump takes only a binary configuration as input; build below turns off binary input instead.
  load.json = false;
  std::optional<ConfigInput> input = LoadConfig(args.input, load, error);
  if (!input) return Fail(args.input, error);
  Document& doc = input->doc;
  DumpOptions options;
  // Taken from the output file's folder, or from the working folder when the JSON goes to standard
  // output.
  options.json_dir = args.output.empty() ? fs::current_path() : fs::absolute(args.output).parent_path();
  if (!args.images.empty()) {
    // Creating a folder that already exists is not an error.
    fs::create_directories(args.images, ec);
    if (ec) return Fail(args.images, "cannot create the image folder: " + ec.message());
    options.images_dir = fs::absolute(args.images);
  }
  // To a file: written as it is made, through a buffer of a fixed size.
  // To standard output: only once it is whole.
  std::optional<AtomicFile> file;
  std::string text;
  if (!args.output.empty()) {
    file.emplace(args.output);
    if (!file->Open(error)) return Fail(args.output, error);
  }
  // Records the first write failure. Later pieces are dropped so that error keeps the first
  // reason, and Commit is skipped so the temporary file is discarded.
  bool written = true;
  auto sink = [&](std::string_view piece) {
    if (!file) {
      text.append(piece);
    } else if (written) {
      written = file->Write(piece, error);
    }
  };
  // If an image file cannot be written, the early return leaves the AtomicFile uncommitted, so no
  // partial JSON replaces the output.
  try {
    WriteDocumentJson(doc, options, sink);
    sink("\n");
  } catch (const std::exception& e) {
    return Fail(args.input, std::string("cannot write an image file: ") + e.what());
  }
  if (!file) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else if (!written || !file->Commit(error)) {
    return Fail(args.output, error);
  }
  // Damage is reported only after the JSON is complete. The output holds what could be read, but
  // the exit code is still kExitBadInput.
  if (doc.damage) return Fail(args.input, DamageLine(*doc.damage) + " (the dump holds what could be read)");
  return kExitOk;
}

// ---- build -------------------------------------------------------------------

int Build(const BuildArgs& args) {
  std::string error;
  LoadOptions load;
  load.binary = false;
  std::optional<ConfigInput> input = LoadConfig(args.input, load, error);
  if (!input) return Fail(args.input, error);
  // Only the first limit problem is reported, and nothing is written while any remain.
  if (!input->limits.empty())
    return Fail(args.input, input->limits.front().path + ": " + input->limits.front().problem);
  Document& doc = input->doc;
  // A header taken from the JSON wins over --seed. With neither, the header stays unset and the
  // writer's random values remain, so two builds can differ.
  if (args.seed && !doc.frame.header) doc.frame.header = SeededHeader(*args.seed);
  Bytes encoded = EncodeDocument(doc);
  // Written beside the target and renamed, so a failed build leaves any earlier output file whole.
  if (!WriteFileAtomically(args.output, encoded, error)) return Fail(args.output, error);
  return kExitOk;
}

// ---- lint --------------------------------------------------------------------

namespace {

void PrintLintJson(const LintArgs& args, const std::vector<Finding>& findings, size_t errors,
                   const std::string& problem) {
  // Keys keep their insertion order: file, errors, warnings, findings, problem.
  ordered_json out;
  out["file"] = args.input.empty() ? ordered_json(nullptr) : ordered_json(args.input);
  out["errors"] = errors;
  // Every finding that is not an error counts as a warning; for example, 5 findings with 2 errors
  // give 3 warnings.
  out["warnings"] = findings.size() - errors;
  ordered_json list = ordered_json::array();
  for (const Finding& f : findings) {
    list.push_back(
        {{"severity", f.error ? "error" : "warning"}, {"code", f.code}, {"where", f.where}, {"message", f.message}});
  }
  out["findings"] = std::move(list);
  // The reason the file could not be checked (completely); null when it was.
  out["problem"] = problem.empty() ? ordered_json(nullptr) : ordered_json(problem);
  // The replace handler swaps invalid UTF-8 in messages for a replacement character, so printing
  // does not throw.
  std::cout << out.dump(2, ' ', false, ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace

int Lint(const LintArgs& args) {
  int64_t today = Today();
  std::string problem;
  std::string problem_of = args.input;  // what the problem line names
  std::optional<ConfigInput> input;
  // A malformed --today stops the file from loading. The problem line then names the date text
  // rather than the file, and there are no findings.
  if (!args.today.empty()) {
    auto day = IsoToDay(args.today);
    if (day) {
      today = *day;
    } else {
      problem = "--today expects a date as YYYY-MM-DD";
      problem_of = args.today;
    }
  }
  if (problem.empty()) input = LoadConfig(args.input, LoadOptions{}, problem);
  std::vector<Finding> findings;
  if (input) {
    findings = upt::Lint(input->doc, today, input->limits);
    // Damage does not suppress findings: those for the part that was read are still printed, but
    // the exit code becomes kExitBadInput.
    if (input->doc.damage) problem = DamageLine(*input->doc.damage);
  }
  size_t errors = 0;
  for (const Finding& f : findings) errors += f.error ? 1 : 0;
  if (args.json) {
    PrintLintJson(args, findings, errors, problem);
  } else {
    for (const Finding& f : findings) {
      std::cout << args.input << ": " << (f.error ? "error" : "warning") << " [" << f.code << "] " << f.where << ": "
                << f.message << "\n";
    }
  }
  if (!problem.empty()) {
    // Flushed first so the findings come out ahead of the error line when both streams share a
    // terminal.
    std::cout.flush();
    return Fail(problem_of, problem);
  }
  // A problem outranks findings, and only errors give kExitFindings; warnings alone exit with
  // kExitOk.
  return errors > 0 ? kExitFindings : kExitOk;
}

// When lint's arguments fail to parse but --json was given, this still prints a JSON document with
// the problem and no findings. It returns false for any other command or without --json.
bool ReportLintUsageAsJson(CLI::App& app, const std::string& problem) {
  CLI::App* lint = app.get_subcommand_ptr("lint").get();
  if (lint == nullptr || !lint->parsed() || lint->count("--json") == 0) return false;
  LintArgs args;
  // If the file option holds several results, the last one is kept.
  for (const std::string& file : lint->get_option("file")->results()) args.input = file;
  PrintLintJson(args, {}, 0, problem);
  return true;
}

int PrintSchema(const std::string& kind) {
  std::cout << (kind == "host" ? HostSchema() : ConfigSchema());
  return kExitOk;
}

int PrintHelp(const CLI::App& app, const std::string& command) {
  if (command.empty()) {
    // app.help() would show the chosen subcommand's help: this one's.
    std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return kExitOk;
  }
  // An empty filter lists every subcommand.
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == command) {
      std::cout << sub->help();
      return kExitOk;
    }
  }
  return Fail(command, "no such command; \"upt help\" lists them");
}

// exit_code and app are captured by reference, so both must outlive the parse that runs the
// callbacks.
void RegisterCommands(CLI::App& app, int& exit_code) {
  // Subcommands keep their arguments alive for the callback.
  auto dump_args = std::make_shared<DumpArgs>();
  CLI::App* dump = app.add_subcommand("dump", "Write a configuration as JSON");
  dump->add_option("file", dump_args->input, "Configuration file (popconfig.upt)")->required();
  dump->add_option("-o,--output", dump_args->output, "JSON file to write (default: standard output)");
  dump->add_option("--images", dump_args->images,
                   "Folder to write the images to (default: image bytes inside the JSON, base64)");
  // Only the chosen subcommand's callback runs, after its options have been filled into dump_args.
  dump->callback([dump_args, &exit_code] { exit_code = Dump(*dump_args); });

  auto build_args = std::make_shared<BuildArgs>();
  CLI::App* build = app.add_subcommand("build", "Write a configuration from JSON");
  build->add_option("file", build_args->input, "JSON file as written by dump")->required();
  build->add_option("-o,--output", build_args->output, "Configuration file to write")->required();
  build->add_option("--seed", build_args->seed,
                    "Number the header's random fields are drawn from, for a reproducible file (when the JSON has "
                    "no \"header\")");
  build->callback([build_args, &exit_code] { exit_code = Build(*build_args); });

  auto lint_args = std::make_shared<LintArgs>();
  CLI::App* lint = app.add_subcommand("lint", "Check a configuration (binary or JSON) for content never used");
  lint->add_option("file", lint_args->input, "popconfig.upt or config.json")->required();
  lint->add_option("--today", lint_args->today, "Date to judge date windows by, YYYY-MM-DD (default: today)");
  lint->add_flag("--json", lint_args->json, "Findings as JSON");
  lint->callback([lint_args, &exit_code] { exit_code = Lint(*lint_args); });

  auto explain_args = std::make_shared<ExplainArgs>();
  CLI::App* explain = app.add_subcommand(
      "explain", "Show which node and need each engine slot chooses for a host, and why the others fail");
  explain->add_option("file", explain_args->input, "popconfig.upt or config.json")->required();
  explain
      ->add_option("--host", explain_args->host,
                   "Host description as JSON (nPt, nLicense, nTrialDay, nUsr, sInsur, sLan, sVersion)")
      ->required();
  explain->add_option("--today", explain_args->today, "Day to decide on, YYYY-MM-DD (default: today)");
  explain->add_option("--marks", explain_args->marks,
                      "Marks to start from: a sandbox folder, copied and left as it is (default: none)");
  explain->add_flag("--read-real-marks", explain_args->real_reads,
                    "Read this machine's marks and registry where the sandbox has none (never written)");
  explain->add_flag("--json", explain_args->json, "Result as JSON");
  explain->callback([explain_args, &exit_code] { exit_code = Explain(*explain_args); });

  auto simulate_args = std::make_shared<SimulateArgs>();
  CLI::App* simulate = app.add_subcommand(
      "simulate", "Run host days on a fresh mark folder and show what each slot offered and the marks written");
  simulate->add_option("file", simulate_args->input, "Configuration file (popconfig.upt)")->required();
  simulate->add_option("--host", simulate_args->host, "Host description as JSON")->required();
  simulate->add_option("--days", simulate_args->days, "Number of days to run (1-3660)")->required();
  simulate->add_option("--script", simulate_args->script,
                       "What the user does: lines \"<day> <slot> <action>\" (default: show whatever is offered)");
  simulate->add_option("--start", simulate_args->start, "Date of day 1, YYYY-MM-DD (default: today)");
  simulate->add_option("--marks", simulate_args->marks,
                       "Sandbox folder to continue from and keep the marks in (default: a fresh one, removed)");
  simulate->add_flag("--read-real-marks", simulate_args->real_reads,
                     "Read this machine's marks and registry where the sandbox has none (never written)");
  simulate->add_flag("--json", simulate_args->json, "Result as JSON");
  simulate->callback([simulate_args, &exit_code] { exit_code = Simulate(*simulate_args); });

  auto marks_args = std::make_shared<MarksArgs>();
  CLI::App* marks = app.add_subcommand(
      "marks", "List the INI and registry values the configuration reads and writes on this machine, or reset them");
  marks->add_option("file", marks_args->input, "Configuration file (popconfig.upt)")->required();
  marks->add_option("--host", marks_args->host, "Host description as JSON (its nPt names the HD product word)");
  marks->add_flag("--reset", marks_args->reset, "Remove the values the configuration's records wrote");
  marks->add_option("--node", marks_args->node, "With --reset: only what this node's records wrote (e.g. 2/1/1)");
  marks->add_flag("--dry-run", marks_args->dry_run, "With --reset: say what would be removed, remove nothing");
  marks->callback([marks_args, &exit_code] { exit_code = Marks(*marks_args); });

  auto preview_args = std::make_shared<PreviewArgs>();
  CLI::App* preview = app.add_subcommand(
      "preview", "Write HTML pages that show each window as a host would draw it, and an index of the nodes");
  preview->add_option("file", preview_args->input, "popconfig.upt or config.json")->required();
  preview->add_option("--out", preview_args->out, "Folder to write the pages to")->required();
  preview->add_option(
      "--host", preview_args->host,
      "Host description as JSON: only the promotions chosen for it, in its language (default: every node)");
  preview->add_option("--today", preview_args->today, "Day to choose on with --host, YYYY-MM-DD (default: today)");
  preview->callback([preview_args, &exit_code] { exit_code = Preview(*preview_args); });

  auto schema_args = std::make_shared<std::string>();
  CLI::App* schema = app.add_subcommand("schema", "Print the JSON Schema of the configuration or host JSON");
  // The check limits kind to config or host, so PrintSchema's fallback branch receives only
  // config.
  schema->add_option("kind", *schema_args, "config or host")->required()->check(CLI::IsMember({"config", "host"}));
  schema->callback([schema_args, &exit_code] { exit_code = PrintSchema(*schema_args); });

  auto help_args = std::make_shared<std::string>();
  CLI::App* help = app.add_subcommand("help", "Show the commands, or one command's options");
  help->add_option("command", *help_args, "A command");
  help->callback([&app, help_args, &exit_code] { exit_code = PrintHelp(app, *help_args); });
}

}  // namespace upt
