// upt: authoring and diagnostics for promotion configurations.
#include <clocale>
#include <cstdio>
#include <exception>

#include "platform/os/os.h"
#include "upt_commands.h"

int main(int argc, char** argv) {
  // File names on the command line are in the user's code page (Windows):
  // paths made from them are read in it, not as 7-bit text.
  std::setlocale(LC_CTYPE, "");
  int exit_code = upt::kExitOk;
  // Input files are read through memory maps: one shortened meanwhile by
  // another program ends the run with an error, not a crash.
  zvxpp::os::ExitOnMappedReadFault("upt: an input file was shortened while it was read\n", upt::kExitBadInput);
  try {
    CLI::App app{"upt: dump, build, check, explain, simulate and preview promotion configurations (popconfig.upt)",
                 "upt"};
    app.set_version_flag("--version", std::string("upt ") + UPT_VERSION);
    app.require_subcommand(1, 1);
    upt::RegisterCommands(app, exit_code);
    try {
      app.parse(argc, argv);
    } catch (const CLI::Success& e) {
      return app.exit(e);
    } catch (const CLI::ParseError& e) {
      if (!upt::ReportLintUsageAsJson(app, e.what())) app.exit(e);
      return upt::kExitBadInput;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upt: internal error: %s\n", e.what());
    return upt::kExitBadInput;
  }
  return exit_code;
}
