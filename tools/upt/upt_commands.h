// The subcommands of upt. Each one registers itself on the command line and
// reports through its exit code: 0 done and clean, 1 findings, 2 usage
// errors or input that cannot be read. Errors go to stderr as one line that
// names the file and what is wrong.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace upt {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;
inline constexpr int kExitBadInput = 2;

struct DumpArgs {
  std::string input;
  std::string output;  // empty: standard output
  std::string images;  // empty: image bytes inside the JSON
};
struct BuildArgs {
  std::string input;
  std::string output;
  std::optional<uint64_t> seed;  // none: the header's random fields are random
};
struct LintArgs {
  std::string input;
  std::string today;  // YYYY-MM-DD; empty: today
  bool json = false;
};

int Dump(const DumpArgs& args);
int Build(const BuildArgs& args);
int Lint(const LintArgs& args);
// Prints the JSON Schema of "config" or "host".
int PrintSchema(const std::string& kind);
// Prints the help of `app`, or of its subcommand `command` when not empty.
int PrintHelp(const CLI::App& app, const std::string& command);

// When a usage error ends the parse of a "lint --json" command line: prints
// the JSON that lint --json prints for a file it cannot check, with
// `problem`, and answers true.
bool ReportLintUsageAsJson(CLI::App& app, const std::string& problem);

// Adds the commands to `app`; the chosen one stores its exit code in
// `exit_code` when it runs.
void RegisterCommands(CLI::App& app, int& exit_code);

}  // namespace upt
