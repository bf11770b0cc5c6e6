#include "upt_commands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_explain.h"
#include "upt_json.h"
#include "upt_lint.h"
#include "upt_marks.h"
#include "upt_preview.h"
#include "upt_simulate.h"

namespace upt {

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& file, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", file.c_str(), problem.c_str());
  return kExitBadInput;
}

// The JSON library's message without its "[json.exception...] " prefix.
std::string JsonMessage(const std::exception& e) {
  std::string message = e.what();
  if (message.starts_with("[json.exception")) {
    const size_t end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

bool LooksLikeJson(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
    return b == '{';
  }
  return false;
}

// Reads a JSON configuration; on failure prints the one-line error.
std::optional<Document> LoadJson(const std::string& file, std::span<const uint8_t> bytes,
                                 std::vector<LimitIssue>& limits) {
  try {
    return DocumentFromJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            fs::path(file).parent_path(), limits);
  } catch (const JsonSyntaxError& e) {
    Fail(file, "JSON syntax error: " + JsonMessage(e));
  } catch (const JsonError& e) {
    Fail(file, e.what());
  }
  return std::nullopt;
}

}  // namespace

// ---- dump --------------------------------------------------------------------

int Dump(const DumpArgs& args) {
  std::string error;
  zvxpp::FileBuffer buffer = ReadFileBuffer(args.input, error);
  if (!buffer) return Fail(args.input, "cannot read: " + error);
  Document doc = ReadDocument(std::move(buffer));
  DumpOptions options;
  options.json_dir = args.output.empty() ? fs::current_path() : fs::absolute(args.output).parent_path();
  if (!args.images.empty()) {
    std::error_code ec;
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
  bool written = true;
  auto sink = [&](std::string_view piece) {
    if (!file) {
      text.append(piece);
    } else if (written) {
      written = file->Write(piece, error);
    }
  };
  try {
    WriteDocumentJson(doc, options, sink);
    sink("\n");
  } catch (const std::exception& e) {
    return Fail(args.input, std::string("cannot write an image: ") + e.what());
  }
  if (!file) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else if (!written || !file->Commit(error)) {
    return Fail(args.output, error);
  }
  if (doc.damage) {
    return Fail(args.input, "offset " + std::to_string(doc.damage->offset) + ": " + doc.damage->problem +
                                " (the dump holds what could be read)");
  }
  return kExitOk;
}

// ---- build -------------------------------------------------------------------

int Build(const BuildArgs& args) {
  std::string error;
  auto bytes = ReadFile(args.input, error);
  if (!bytes) return Fail(args.input, "cannot read: " + error);
  std::vector<LimitIssue> limits;
  std::optional<Document> doc = LoadJson(args.input, *bytes, limits);
  if (!doc) return kExitBadInput;
  if (!limits.empty()) return Fail(args.input, limits.front().path + ": " + limits.front().problem);
  Bytes encoded = EncodeDocument(*doc);
  if (!WriteFileAtomically(args.output, encoded, error)) return Fail(args.output, error);
  return kExitOk;
}

// ---- lint --------------------------------------------------------------------

int Lint(const LintArgs& args) {
  int64_t today = Today();
  if (!args.today.empty()) {
    auto day = IsoToDay(args.today);
    if (!day) return Fail(args.today, "--today expects a date as YYYY-MM-DD");
    today = *day;
  }
  std::string error;
  zvxpp::FileBuffer buffer = ReadFileBuffer(args.input, error);
  if (!buffer) return Fail(args.input, "cannot read: " + error);
  std::vector<LimitIssue> limits;
  std::optional<Document> doc;
  if (LooksLikeJson(*buffer)) {
    doc = LoadJson(args.input, *buffer, limits);
    if (!doc) return kExitBadInput;
  } else {
    doc = ReadDocument(std::move(buffer));
  }
  std::vector<Finding> findings = upt::Lint(*doc, today, limits);
  size_t errors = 0;
  for (const Finding& f : findings) errors += f.error ? 1 : 0;
  if (args.json) {
    ordered_json out;
    out["file"] = args.input;
    out["errors"] = errors;
    out["warnings"] = findings.size() - errors;
    ordered_json list = ordered_json::array();
    for (const Finding& f : findings) {
      list.push_back(
          {{"severity", f.error ? "error" : "warning"}, {"code", f.code}, {"where", f.where}, {"message", f.message}});
    }
    out["findings"] = std::move(list);
    std::cout << out.dump(2) << "\n";
  } else {
    for (const Finding& f : findings) {
      std::cout << args.input << ": " << (f.error ? "error" : "warning") << " [" << f.code << "] " << f.where << ": "
                << f.message << "\n";
    }
  }
  if (doc->damage) {
    return Fail(args.input, "offset " + std::to_string(doc->damage->offset) + ": " + doc->damage->problem);
  }
  return errors > 0 ? kExitFindings : kExitOk;
}

void RegisterCommands(CLI::App& app, int& exit_code) {
  // Subcommands keep their arguments alive for the callback.
  auto dump_args = std::make_shared<DumpArgs>();
  CLI::App* dump = app.add_subcommand("dump", "Write a configuration as JSON");
  dump->add_option("file", dump_args->input, "Configuration file (popconfig.upt)")->required();
  dump->add_option("-o,--output", dump_args->output, "JSON file to write (default: standard output)");
  dump->add_option("--images", dump_args->images,
                   "Folder to write the images to (default: image bytes inside the JSON, base64)");
  dump->callback([dump_args, &exit_code] { exit_code = Dump(*dump_args); });

  auto build_args = std::make_shared<BuildArgs>();
  CLI::App* build = app.add_subcommand("build", "Write a configuration from JSON");
  build->add_option("file", build_args->input, "JSON file as written by dump")->required();
  build->add_option("-o,--output", build_args->output, "Configuration file to write")->required();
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
  explain->add_option("file", explain_args->input, "Configuration file (popconfig.upt)")->required();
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
  preview->add_option("file", preview_args->input, "Configuration file (popconfig.upt)")->required();
  preview->add_option("--out", preview_args->out, "Folder to write the pages to")->required();
  preview->add_option(
      "--host", preview_args->host,
      "Host description as JSON: only the promotions chosen for it, in its language (default: every node)");
  preview->add_option("--today", preview_args->today, "Day to choose on with --host, YYYY-MM-DD (default: today)");
  preview->callback([preview_args, &exit_code] { exit_code = Preview(*preview_args); });
}

}  // namespace upt
