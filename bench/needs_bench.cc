// The needs check of a node whose need holds k flag entries in k different
// INI files, against the floor of opening, reading and parsing the same k
// files with inih. Every evaluation reads its files afresh, so the file
// work dominates; the ratio shows what the rules add on top of it.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/utf.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/rule_context.h"
#include "engine/pm_engine.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

// A mark file of about 1 KB: a few promotion sections, the wanted key last.
std::string MarkFileText(int file) {
  std::string text;
  for (int section = 0; section < 8; ++section) {
    std::string n = std::to_string(file * 100 + section);
    text += "[Promo" + n + "]\r\niconShown=1\r\ntipShown = 0\r\nShowPID=" + n + "4711\r\n";
    text += "InstallDate=01/01/2024 18:00:00:000\r\n\r\n";
  }
  return text + "[Last]\r\nWanted=yes\r\n";
}

const std::vector<fs::path>& FilesOf(int k) {
  static std::map<int, std::vector<fs::path>> files;
  std::vector<fs::path>& paths = files[k];
  if (!paths.empty()) return paths;
  fs::path dir = fs::temp_directory_path() / ("zvxpp_needs_bench_" + std::to_string(k));
  fs::create_directories(dir);
  for (int i = 0; i < k; ++i) {
    paths.push_back(dir / ("marks" + std::to_string(i) + ".ini"));
    std::ofstream(paths.back(), std::ios::binary) << MarkFileText(i);
  }
  return paths;
}

class NoRecorder : public zvxpp::NeedRecorder {
 public:
  void Record(zvxpp::Condition*) override {}
};

void BM_CheckNeeds(benchmark::State& state) {
  const auto& paths = FilesOf(static_cast<int>(state.range(0)));
  zvxpp::PmEngine engine;
  engine.SetProductInfo(zvxpp::HostDescription{});
  zvxpp::NeedList needs;
  needs.push_back(std::make_unique<zvxpp::Condition>());
  for (const fs::path& path : paths) {
    auto entry = std::make_unique<zvxpp::Block>();
    entry->ToBytes(path.generic_u16string() + u";Last;Wanted", 1);
    needs[0]->CheckList().push_back(std::move(entry));
  }
  zvxpp::RuleContext ctx;
  ctx.engine = &engine;
  ctx.days = 45292;
  NoRecorder recorder;
  for (auto _ : state) {
    bool pass = zvxpp::CheckNeeds(ctx, needs, nullptr, recorder);
    benchmark::DoNotOptimize(pass);
    if (!pass) state.SkipWithError("the need did not pass");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Lookup {
  const char* section;
  const char* name;
  bool found = false;
};

int FindKey(void* user, const char* section, const char* name, const char*) {
  auto* lookup = static_cast<Lookup*>(user);
  if (strcasecmp(section, lookup->section) == 0 && strcasecmp(name, lookup->name) == 0) lookup->found = true;
  return 1;
}

void BM_InihFloor(benchmark::State& state) {
  std::vector<std::string> paths;
  for (const fs::path& path : FilesOf(static_cast<int>(state.range(0)))) paths.push_back(path.string());
  for (auto _ : state) {
    bool all = true;
    for (const std::string& path : paths) {
      Lookup lookup{"Last", "Wanted"};
      ini_parse(path.c_str(), FindKey, &lookup);
      all = all && lookup.found;
    }
    benchmark::DoNotOptimize(all);
    if (!all) state.SkipWithError("a key was not found");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One engine log line with logging off: the part of a check that is no file
// work on the rules' side (the log front looks for its switch each time).
void BM_LogLineOff(benchmark::State& state) {
  zvxpp::PmEngine engine;
  for (auto _ : state) engine.WriteLog(u"Check Need1");
}

// Each subject beside its floor, so both see the same load on the machine.
BENCHMARK(BM_CheckNeeds)->Arg(1);
BENCHMARK(BM_InihFloor)->Arg(1);
BENCHMARK(BM_CheckNeeds)->Arg(8);
BENCHMARK(BM_InihFloor)->Arg(8);
BENCHMARK(BM_CheckNeeds)->Arg(32);
BENCHMARK(BM_InihFloor)->Arg(32);
BENCHMARK(BM_LogLineOff);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv,
                                     {
                                         {"BM_CheckNeeds/1", "BM_InihFloor/1"},
                                         {"BM_CheckNeeds/8", "BM_InihFloor/8"},
                                         {"BM_CheckNeeds/32", "BM_InihFloor/32"},
                                     });
}
