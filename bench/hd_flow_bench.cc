// A host's whole HD run through the C ABI: load, the three slot questions,
// every content request of the three slots and a show record, on 50 nodes
// per slot with 4 needs each whose flag entries read 8 mark files.
//
// The floor does by hand, with inih, the file work the run cannot avoid:
// the configuration read once, every INI read the walks make (the flag
// entries of each examined need, and the show mark of each need examined
// while its slot's first-show flag is open), each with writers held off by
// a shared lock as the library's reads are, and the one show record saved
// the crash-safe way (locked, temporary file, fsync, rename).
#include <benchmark/benchmark.h>
#include <ini.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "crash_safe_save.h"
#include "container/config.h"
#include "ratio_reporter.h"
#include "zvxpp/zvxpp.h"

namespace {

namespace fs = std::filesystem;
using namespace zvxpp;

constexpr int kNodesPerSlot = 50;
constexpr int kNeedsPerNode = 4;
constexpr int kMarkFiles = 8;
constexpr uint8_t kPositions[] = {2, 3, 8};
const uint32_t kAny3 = MakeFlag(255, 255, 255);
const uint32_t kAny4 = MakeFlag(255, 255, 255, 0);

// One INI read of a run: the file and the key the rule looks for.
struct MarkRead {
  std::string file;
  std::string section;
  std::string key;
};

struct Fixture {
  std::vector<MarkRead> reads;  // every INI read of one run, in order
  std::string show_file;        // the file the show record changes
  std::u16string config;
  ZvxList* description = nullptr;
};

// The product word the host below gets ("*" in section and key names).
constexpr char kProductWord[] = "kal";

// A mark file of a few sections; the keys the needs ask for are absent.
void WriteMarkFile(const fs::path& path, int index) {
  std::ofstream out(path, std::ios::binary);
  for (int section = 0; section < 12; ++section) {
    out << "[Promo" << section << "]\r\niconShown=1\r\nShowPID=" << index << "4711\r\n"
        << "InstallDate=01/01/2024 18:00:00:000\r\n\r\n";
  }
}

// The mark file the flag entry of need `n` of the node in `round` reads.
size_t FlagFileOf(int round, int n) { return static_cast<size_t>(round + n) % kMarkFiles; }

// The show mark key of the slot at `position`, before and after "*".
std::string ShowKeyOf(uint8_t position, const char* star) { return "slot" + std::to_string(position) + star; }

// Need `n` of a node asks mark file (round + n) % 8 for a key: needs 0-2 of
// every node and need 3 of rounds below 50 require it (absent: they fail);
// need 3 of round 50 requires its absence and admits the host. Each slot
// records its shows under its own key.
void AddNeed(HdNode& node, int n, const std::vector<fs::path>& files) {
  Condition& need = *node.GetNeed(n, true);
  const bool admits = n == kNeedsPerNode - 1 && node.Round() == kNodesPerSlot;
  need.check_list_.push_back(std::make_unique<Block>());
  need.check_list_.back()->ToBytes(files[FlagFileOf(node.Round(), n)].u16string() + u";Promo3;Wanted*", admits ? 0 : 1);
  need.show_marks_.push_back(std::make_unique<Block>());
  need.show_marks_.back()->ToBytes(files[0].u16string() + u";Shown;" + AsciiToUtf16(ShowKeyOf(node.Pos(), "*")), 0);
}

// The INI reads of one run once the icon has a show mark from the run
// before: the first walk examines every need of each slot's 50 nodes, and
// reads a need's show mark first while the slot's first-show flag is open
// (the icon's stays open: each of its needs has a mark; the banner's and
// new banner's close at their first need); the new-banner question walks
// that slot again with its flag closed.
std::vector<MarkRead> ReadsOfOneRun(const std::vector<fs::path>& files) {
  std::vector<MarkRead> reads;
  auto flag_read = [&](int round, int n) {
    reads.push_back({files[FlagFileOf(round, n)].string(), "Promo3", std::string("Wanted") + kProductWord});
  };
  bool first_open[] = {true, true, true};
  for (int round = 1; round <= kNodesPerSlot; ++round) {
    for (size_t slot = 0; slot < std::size(kPositions); ++slot) {
      for (int n = 0; n < kNeedsPerNode; ++n) {
        if (first_open[slot]) {
          reads.push_back({files[0].string(), "Shown", ShowKeyOf(kPositions[slot], kProductWord)});
          first_open[slot] = slot == 0;
        }
        flag_read(round, n);
      }
    }
  }
  for (int round = 1; round <= kNodesPerSlot; ++round) {
    for (int n = 0; n < kNeedsPerNode; ++n) flag_read(round, n);
  }
  return reads;
}

// The host run the benchmark times.
void HostRun(const Fixture& fixture, benchmark::State* state) {
  HD_LoadConfig(fixture.config.c_str(), fixture.description);
  const bool shown = HD_IsShowIcon() && HD_IsShowBanner() && HD_IsShowNewBanner();
  if (!shown && state != nullptr) state->SkipWithError("a slot is not shown");
  ZvxList* list = nullptr;
  HD_GetIcon(&list, 0);
  HD_FreeList(&list);
  HD_GetBanner(&list, 0);
  HD_FreeList(&list);
  HD_GetNewBanner(&list, 0);
  HD_FreeList(&list);
  for (int32_t kind = 0; kind <= 9; ++kind) {
    benchmark::DoNotOptimize(HD_GetFontInfo(&list, 0, kind, 0));
    HD_FreeList(&list);
  }
  for (int32_t kind = 0; kind <= 10; ++kind) benchmark::DoNotOptimize(HD_GetText(kind, 0));
  for (int32_t type = 1; type <= 3; ++type) {
    benchmark::DoNotOptimize(HD_GetUrl(type));
    benchmark::DoNotOptimize(HD_GetStat(type));
  }
  HD_WriteShowW(1);
  HD_UnLoad();
}

void AddContent(HdNode& node, uint16_t image) {
  HdWindow& w = node.DataWindow();
  const std::vector<uint8_t> images = {static_cast<uint8_t>(image), 0, 0, 0, 0, 0};
  w.GetBtnImgData(kAny4, true)->data = images;
  w.GetBgImgData(kAny4, true)->data = images;
  w.GetBtnCloseImgData(kAny4, true)->data = images;
  w.GetTitleTextData(kAny4, true)->ToUnicodeBytes(u"A title", kAny4);
  w.GetDescTextData(kAny4, true)->ToUnicodeBytes(u"A description", kAny4);
  w.GetExtData(kAny4, true);
  w.button_font_.GetTextData(kAny3, true)->ToUnicodeBytes(u"Open", kAny3);
  w.button_font_.GetFontNameData(kAny3, true)->ToUnicodeBytes(u"Segoe UI", kAny3);
  node.DataUrl().GetUrl(kAny3)->ToBytes(u"https://example.com/?usr=&ver=&type=&p=*", kAny3);
  node.DataStat().GetStat(kAny3, true)->ToBytes(u"stat=*", kAny3);
}

Fixture& TheFixture() {
  static Fixture fixture;
  if (fixture.description != nullptr) return fixture;
  const fs::path dir = fs::temp_directory_path() / "zvxpp_hd_flow_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<fs::path> files;
  for (int i = 0; i < kMarkFiles; ++i) {
    files.push_back(dir / ("marks" + std::to_string(i) + ".ini"));
    WriteMarkFile(files.back(), i);
  }

  Config config;
  const fs::path image = dir / "image.bin";
  std::ofstream(image, std::ios::binary) << std::string(2048, 'x');
  const auto image_index = static_cast<uint16_t>(config.DataImgs().ReadDataFromImageFile(image.u16string()));
  for (uint8_t position : kPositions) {
    for (int round = 1; round <= kNodesPerSlot; ++round) {
      HdNode& node = *config.HdPromData().GetNode(position, static_cast<uint32_t>(round), 1, true);
      for (int n = 0; n < kNeedsPerNode; ++n) AddNeed(node, n, files);
      AddContent(node, image_index);
    }
  }
  WriteStream stream;
  config.SaveToStream(stream);
  const fs::path path = dir / "popconfig.upt";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::streamsize>(stream.Size()));
  fixture.config = path.u16string();
  fixture.description = NVL_Create();
  NVL_SetValue(fixture.description, u"nLicense", u"1");
  fixture.reads = ReadsOfOneRun(files);
  fixture.show_file = files[0].string();
  HostRun(fixture, nullptr);  // every timed run finds the icon's show mark of the run before
  return fixture;
}

void BM_HdHostRun(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) HostRun(fixture, &state);
}

// inih finds the key while it parses: the least work a reader can do.
struct Probe {
  const MarkRead* read;
  bool found = false;
};

int ProbeKey(void* user, const char* section, const char* name, const char*) {
  auto* probe = static_cast<Probe*>(user);
  if (strcasecmp(section, probe->read->section.c_str()) == 0 && strcasecmp(name, probe->read->key.c_str()) == 0) {
    probe->found = true;
  }
  return 1;
}

void BM_ByHandSameFileWork(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  const std::string config = Utf16ToUtf8(fixture.config);
  const std::string show_file = fixture.show_file + ".floor";  // the reads see the library's file unchanged
  fs::copy_file(fixture.show_file, show_file, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadWholeFile(config).size());
    for (const MarkRead& read : fixture.reads) {
      Probe probe{&read};
      if (FILE* file = std::fopen(read.file.c_str(), "rb")) {
        ::flock(fileno(file), LOCK_SH);
        ini_parse_file(file, ProbeKey, &probe);
        std::fclose(file);
      }
      benchmark::DoNotOptimize(probe.found);
    }
    SaveValueByHand(show_file, "slot2kal=1\r\n");
  }
}

BENCHMARK(BM_HdHostRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByHandSameFileWork)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv, {{"BM_HdHostRun", "BM_ByHandSameFileWork"}});
}
