// OpenConfigFile on a 16 MiB configuration against a plain whole-file read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "container/config.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

// Built once, on the first call, by the static's initializer and reused by both benchmarks; the
// file is never removed. It holds 16 MiB of zeros except for two things: its first four bytes
// carry the size low byte first (16 << 20 = 16,777,216 = 0x01000000, so bytes 00 00 00 01), and a
// fixed marker string starts at byte 20.
const fs::path& LargeConfig() {
  static const fs::path kPath = [] {
    fs::path p = fs::temp_directory_path() / "zvxpp_bench_16mib.upt";
    const size_t size = 16u << 20;
    std::vector<uint8_t> bytes(size, 0);
    const std::string marker = "9c02ec63-6bed-40a8-b782-603d46484666";
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(size >> (8 * i));
    std::copy(marker.begin(), marker.end(), bytes.begin() + 20);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
    return p;
  }();
  return kPath;
}

void BM_OpenConfigFile(benchmark::State& state) {
  std::u16string path = LargeConfig().generic_u16string();
  for (auto _ : state) {
    auto config = zvxpp::OpenConfigFile(path);
    benchmark::DoNotOptimize(config.get());
  }
  // Throughput is iterations times the file's size on disk, so both benchmarks report comparable
  // bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(LargeConfig())));
}
BENCHMARK(BM_OpenConfigFile)->Unit(benchmark::kMillisecond);

void BM_PlainWholeFileRead(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(LargeConfig(), std::ios::binary);
    // The size is asked for inside the loop, so the timed baseline includes that lookup as well as
    // the open and the read.
    std::vector<char> bytes(fs::file_size(LargeConfig()));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(LargeConfig())));
}
BENCHMARK(BM_PlainWholeFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv, {{"BM_OpenConfigFile", "BM_PlainWholeFileRead"}});
}
