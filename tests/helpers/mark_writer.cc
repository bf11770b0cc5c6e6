// Records marks into one INI file the way a host process does, for tests
// that run several such processes at once.
//
//   zvxpp_mark_writer <file> <name> <count> <start file>
//
// Waits (at most a minute) until <start file> exists, so that all writers
// begin together, then writes <name>_1 ... <name>_<count> = 1 into section
// "Marks". Exit code: the number of writes that did not reach the file
// (2 for bad arguments, 3 when the start never came).
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/utf.h"
#include "engine/records/records.h"
#include "engine/pm_engine.h"

int main(int argc, char** argv) {
  using namespace zvxpp;
  if (argc != 5) return 2;
  std::u16string file = Utf8ToUtf16(std::string(argv[1]));
  std::u16string name = Utf8ToUtf16(std::string(argv[2]));
  int count = std::stoi(argv[3]);
  std::filesystem::path start(argv[4]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(start)) {
    if (std::chrono::steady_clock::now() >= deadline) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  PmEngine engine;
  int failures = 0;
  for (int i = 1; i <= count; ++i) {
    // Each write is one call of a host, with its own bound on lock waits.
    RuleContext ctx;
    ctx.engine = &engine;
    ctx.kind = EngineKind::kPm;
    std::u16string key = name + u"_" + AsciiToUtf16(std::to_string(i));
    if (!WriteMarkValue(ctx, file, u"Marks", key, u"1")) ++failures;
  }
  return failures;
}
