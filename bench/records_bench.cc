// One show record (four mark entries into one file: four locked
// load-change-save rounds) against four plain saves of a file of the same
// size by temp file and rename, the least any safe save costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/condition.h"
#include "engine/records/records.h"
#include "engine/pm_engine.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 4;

fs::path BenchFolder() {
  fs::path dir = fs::temp_directory_path() / "zvxpp_records_bench";
  fs::create_directories(dir);
  return dir;
}

void BM_WriteShowW(benchmark::State& state) {
  fs::path file = BenchFolder() / "marks.ini";
  zvxpp::Condition need;
  for (int i = 0; i < kEntries; ++i) {
    auto block = std::make_unique<zvxpp::Block>();
    block->ToBytes(zvxpp::Utf8ToUtf16(file.string() + ";Promo;*Shown" + std::to_string(i) + "=systimefloat"), 0);
    need.ShowWList().push_back(std::move(block));
  }
  zvxpp::PmEngine engine;
  zvxpp::RuleContext ctx;
  ctx.engine = &engine;
  for (auto _ : state) {
    if (!zvxpp::WriteShowW(ctx, &need, 1)) state.SkipWithError("write failed");
  }
}

// The size of the mark file the record leaves.
size_t MarkFileSize() {
  fs::path file = BenchFolder() / "marks.ini";
  return fs::exists(file) ? static_cast<size_t>(fs::file_size(file)) : 256;
}

void BM_PlainSaves(benchmark::State& state) {
  fs::path file = BenchFolder() / "plain.ini";
  fs::path temp = BenchFolder() / "plain.ini.tmp";
  std::vector<char> bytes(MarkFileSize(), 'x');
  for (auto _ : state) {
    for (int i = 0; i < kEntries; ++i) {
      int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      bool ok =
          fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
      if (fd >= 0) ::close(fd);
      if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) state.SkipWithError("save failed");
    }
  }
}

}  // namespace

BENCHMARK(BM_WriteShowW)->UseRealTime();
BENCHMARK(BM_PlainSaves)->UseRealTime();

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv, {{"BM_WriteShowW/real_time", "BM_PlainSaves/real_time"}});
}
