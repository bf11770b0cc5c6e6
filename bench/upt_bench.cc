// upt dump and upt build of a 20 MiB configuration against the library's own
// load (OpenConfigFile) and save (SaveToStream and a file write) of it, all
// measured in the same run. Dump writes as many bytes as it reads (the
// images and the JSON), so it is also set against a load followed by a save.
//
// The configuration is laid out by the test fixture builder: 200 PM and 200
// HD nodes copied from its sample, and 80 images of 256 KiB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "container/config.h"
#include "ratio_reporter.h"
#include "support/config_builder.h"
#include "upt_bytes.h"
#include "upt_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace zvxpp;

constexpr int kNodes = 200;
constexpr int kImages = 80;
constexpr size_t kImageBytes = 256 * 1024;

struct Large {
  fs::path folder;
  fs::path config;  // popconfig.upt
  fs::path json;    // its dump, images beside it
};

const Large& Files() {
  static const Large kLarge = [] {
    Large files;
    files.folder = fs::temp_directory_path() / "zvxpp_upt_bench";
    fs::remove_all(files.folder);
    fs::create_directories(files.folder);
    testing::ConfigFixture config = testing::SampleConfigFixture();
    std::mt19937 random(7);
    config.images.clear();
    for (int i = 0; i < kImages; ++i) {
      std::vector<uint8_t> bytes(kImageBytes);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      config.images.push_back({static_cast<uint32_t>(i), bytes, DigestText(bytes),
                               u"image" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u".png"});
    }
    const testing::PmNodeFixture pm = config.pm_nodes[0];
    const auto hd = config.hd->nodes;
    config.pm_nodes.clear();
    config.hd->nodes.clear();
    for (int i = 0; i < kNodes; ++i) {
      config.pm_nodes.push_back(pm);
      config.pm_nodes.back().round = static_cast<uint8_t>(1 + i / 100);
      config.pm_nodes.back().num = static_cast<uint8_t>(1 + i % 100);
      config.hd->nodes.push_back(hd[static_cast<size_t>(i) % hd.size()]);
      config.hd->nodes.back().num = static_cast<uint8_t>(1 + i % 100);
    }
    std::vector<uint8_t> bytes = testing::BuildWholeConfig(config);
    files.config = files.folder / "popconfig.upt";
    std::string error;
    upt::WriteFileAtomically(files.config, bytes, error);
    files.json = files.folder / "config.json";
    upt::Dump({files.config.string(), files.json.string(), (files.folder / "images").string()});
    return files;
  }();
  return kLarge;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(Files().config)));
}

void BM_LibraryOpenConfigFile(benchmark::State& state) {
  const std::u16string path = Files().config.generic_u16string();
  for (auto _ : state) {
    auto config = OpenConfigFile(path);
    if (!config->IsChecked()) state.SkipWithError("bad configuration");
    benchmark::DoNotOptimize(config.get());
  }
  SetBytes(state);
}
BENCHMARK(BM_LibraryOpenConfigFile)->Unit(benchmark::kMillisecond);

void BM_LibrarySaveToFile(benchmark::State& state) {
  auto config = OpenConfigFile(Files().config.generic_u16string());
  const fs::path target = Files().folder / "saved.upt";
  for (auto _ : state) {
    WriteStream out;
    config->SaveToStream(out);
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Size()));
  }
  SetBytes(state);
}
BENCHMARK(BM_LibrarySaveToFile)->Unit(benchmark::kMillisecond);

// What dump does at the least: read the file and write its bytes out again.
void BM_LibraryOpenAndSave(benchmark::State& state) {
  const std::u16string path = Files().config.generic_u16string();
  const fs::path target = Files().folder / "resaved.upt";
  for (auto _ : state) {
    auto config = OpenConfigFile(path);
    WriteStream out;
    config->SaveToStream(out);
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Size()));
  }
  SetBytes(state);
}
BENCHMARK(BM_LibraryOpenAndSave)->Unit(benchmark::kMillisecond);

// A dump of the large configuration to dump.json, its images to a folder
// that already holds them after the first run (each is compared).
upt::DumpArgs ImageFolderDump() {
  const Large& files = Files();
  return {files.config.string(), (files.folder / "dump.json").string(), (files.folder / "dump_images").string()};
}

// Dump to an image folder that already holds the images,
// writing a new JSON file: the JSON a run wrote is removed after its time
// is taken. Replacing a file costs what the file system does for a file
// renamed over another, measured apart below.
void BM_UptDumpWithImageFolder(benchmark::State& state) {
  const upt::DumpArgs args = ImageFolderDump();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int code = upt::Dump(args);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (code != 0) state.SkipWithError("dump failed");
    fs::remove(args.output);
  }
  SetBytes(state);
}
// Image files are compared or written on a second thread: the CPU time
// counts both.
BENCHMARK(BM_UptDumpWithImageFolder)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseManualTime();

// The same over the JSON file the run before wrote. On ext4 the rename
// starts writing the new file out, and on a file system mounted with
// "discard" freeing the old file's blocks waits for the device.
void BM_UptDumpReplacingTheJson(benchmark::State& state) {
  const upt::DumpArgs args = ImageFolderDump();
  for (auto _ : state) {
    if (upt::Dump(args) != 0) state.SkipWithError("dump failed");
  }
  SetBytes(state);
}
BENCHMARK(BM_UptDumpReplacingTheJson)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_UptDumpWithImagesInJson(benchmark::State& state) {
  const Large& files = Files();
  for (auto _ : state) {
    if (upt::Dump({files.config.string(), (files.folder / "inline.json").string(), ""}) != 0) {
      state.SkipWithError("dump failed");
    }
  }
  SetBytes(state);
}
BENCHMARK(BM_UptDumpWithImagesInJson)->Unit(benchmark::kMillisecond);

void BM_UptBuild(benchmark::State& state) {
  const Large& files = Files();
  for (auto _ : state) {
    if (upt::Build({files.json.string(), (files.folder / "built.upt").string(), std::nullopt}) != 0) {
      state.SkipWithError("build failed");
    }
  }
  SetBytes(state);
}
BENCHMARK(BM_UptBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv,
                                     {{"BM_UptDumpWithImageFolder/process_time/manual_time", "BM_LibraryOpenConfigFile"},
                                      {"BM_UptDumpReplacingTheJson/process_time", "BM_LibraryOpenConfigFile"},
                                      {"BM_UptDumpWithImageFolder/process_time/manual_time", "BM_LibraryOpenAndSave"},
                                      {"BM_UptDumpWithImagesInJson", "BM_LibraryOpenConfigFile"},
                                      {"BM_UptBuild", "BM_LibrarySaveToFile"}});
}
