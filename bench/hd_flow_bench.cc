// A host's whole HD run through the C ABI: load, the three slot questions,
// every content request of the three slots and a show record, on 50 nodes
// per slot with 4 needs each whose flag entries read 8 mark files. The floor
// is the same number of INI reads done by hand with inih.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/uPPCFileParse.h"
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

struct Fixture {
  std::vector<std::string> mark_files;  // the file each INI read of one run opens, in order
  std::u16string config;
  ZvxList* description = nullptr;
};

// A mark file of a few sections; the keys the needs ask for are absent.
void WriteMarkFile(const fs::path& path, int index) {
  std::ofstream out(path, std::ios::binary);
  for (int section = 0; section < 12; ++section) {
    out << "[Promo" << section << "]\r\niconShown=1\r\nShowPID=" << index << "4711\r\n"
        << "InstallDate=01/01/2024 18:00:00:000\r\n\r\n";
  }
}

// Need `n` of a node asks mark file (node + n) % 8 for a key: needs 0-2 of
// every node and need 3 of rounds below 50 require it (absent: they fail);
// need 3 of round 50 requires its absence and admits the host.
void AddNeed(THdNode& node, int n, const std::vector<fs::path>& files) {
  TPPCNeed& need = *node.GetNeed(n, true);
  const size_t file = static_cast<size_t>(node.Round() + n) % files.size();
  const bool admits = n == kNeedsPerNode - 1 && node.Round() == kNodesPerSlot;
  need.F_CheckList.push_back(std::make_unique<TPPCDataBase>());
  need.F_CheckList.back()->ToBytes(files[file].u16string() + u";Promo3;Wanted*", admits ? 0 : 1);
  need.F_ShowWList.push_back(std::make_unique<TPPCDataBase>());
  need.F_ShowWList.back()->ToBytes(files[0].u16string() + u";Shown;slot*", 0);
}

void AddContent(THdNode& node, uint16_t image) {
  THdWindow& w = node.DataWindow();
  const std::vector<uint8_t> images = {static_cast<uint8_t>(image), 0, 0, 0, 0, 0};
  w.GetBtnImgData(kAny4, true)->data = images;
  w.GetBgImgData(kAny4, true)->data = images;
  w.GetBtnCloseImgData(kAny4, true)->data = images;
  w.GetTitleTextData(kAny4, true)->ToUnicodeBytes(u"A title", kAny4);
  w.GetDescTextData(kAny4, true)->ToUnicodeBytes(u"A description", kAny4);
  w.GetExtData(kAny4, true);
  w.F_BtnFont.GetTextData(kAny3, true)->ToUnicodeBytes(u"Open", kAny3);
  w.F_BtnFont.GetFontNameData(kAny3, true)->ToUnicodeBytes(u"Segoe UI", kAny3);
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

  TPPCFileParse config;
  const fs::path image = dir / "image.bin";
  std::ofstream(image, std::ios::binary) << std::string(2048, 'x');
  const auto image_index = static_cast<uint16_t>(config.DataImgs().ReadDataFromImageFile(image.u16string()));
  for (uint8_t position : kPositions) {
    for (int round = 1; round <= kNodesPerSlot; ++round) {
      THdNode& node = *config.HdPromData().GetNode(position, static_cast<uint32_t>(round), 1, true);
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

  // The flag entries one run reads: the first walk examines every need of
  // each slot's 50 nodes, the new-banner question walks that slot again.
  for (int walk = 0; walk < 4; ++walk) {
    for (int round = 1; round <= kNodesPerSlot; ++round) {
      for (int n = 0; n < kNeedsPerNode; ++n) {
        fixture.mark_files.push_back(files[static_cast<size_t>(round + n) % files.size()].string());
      }
    }
  }
  return fixture;
}

void BM_HdHostRun(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    HD_LoadConfig(fixture.config.c_str(), fixture.description);
    const bool shown = HD_IsShowIcon() && HD_IsShowBanner() && HD_IsShowNewBanner();
    if (!shown) state.SkipWithError("a slot is not shown");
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
}

// inih finds the key while it parses: the least work a reader can do.
struct Probe {
  bool found = false;
};

int ProbeKey(void* user, const char* section, const char* name, const char*) {
  if (strcasecmp(section, "Promo3") == 0 && strcasecmp(name, "Wantedkal") == 0) static_cast<Probe*>(user)->found = true;
  return 1;
}

void BM_InihSameReads(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    for (const std::string& file : fixture.mark_files) {
      Probe probe;
      ini_parse(file.c_str(), ProbeKey, &probe);
      benchmark::DoNotOptimize(probe.found);
    }
  }
}

BENCHMARK(BM_HdHostRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InihSameReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv, {{"BM_HdHostRun", "BM_InihSameReads"}});
}
