// The host's PM flow through the C ABI against the floor of the INI reads
// its rules require, and one text request against a bare 16-try lookup.
//
// The flow: 50 PM nodes of 4 needs each; every need's flag list names two
// values in 8 INI files. Nodes 1 to 49 fail on their second entry, node 50
// passes with its fourth need: 400 INI reads per walk. One session per
// iteration: PM_LoadConfig, PM_IsShow, every content request, PM_WriteShowW
// (into a ninth file the rules do not read), PM_UnLoad.
// The floor: the same 400 files opened, read and parsed by inih, plus the
// show file read and its mark saved by hand the crash-safe way (locked,
// temporary file, fsync, rename), as the library's save must.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/config.h"
#include "engine/pm_engine.h"
#include "crash_safe_save.h"
#include "ratio_reporter.h"
#include "zvxpp/zvxpp.h"

// Heap allocations of the whole program, to show that repeated text
// requests allocate nothing.
namespace {
std::atomic<int64_t> g_allocations{0};
}  // namespace

namespace {
void* CountedNew(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

namespace fs = std::filesystem;
using namespace zvxpp;

constexpr int kNodes = 50;
constexpr int kNeeds = 4;
constexpr int kFiles = 8;
const uint32_t kAny3 = MakeFlag(255, 255, 255);
const uint32_t kAny4 = MakeFlag(255, 255, 255, 0);

struct FlowFiles {
  fs::path folder;
  std::vector<std::string> ini;  // the 8 files the rules read
  fs::path shown;                // the file the show mark goes to
  fs::path config;
  fs::path single_node_config;
  // The (file, key) of every entry the walk evaluates, in order.
  std::vector<std::pair<int, std::string>> reads;
};

std::u16string U16(const std::string& text) { return AsciiToUtf16(text); }

void AddEntry(IndexedBlockList& list, const std::u16string& text, uint32_t flag) {
  list.push_back(std::make_unique<Block>());
  list.back()->ToBytes(text, flag);
}

// A window with something of every kind for the content requests.
void FillWindow(PmWindow& w) {
  w.GetBgImgData(kAny4, true)->data = {0, 0};
  w.has_button_ = 1;
  w.GetBtnImgData(kAny4, true)->data = {0, 0, 0, 0, 0, 0};
  w.button_text_.GetTextData(kAny3, true)->ToUnicodeBytes(u"Buy now", kAny3);
  w.has_title_ = 1;
  w.title_text_.GetTextData(kAny3, true)->ToUnicodeBytes(u"Upgrade to the full version", kAny3);
  w.title_text_.GetPosData(kAny3, true)->data = {16, 0, 16, 0, 0, 0, 0};
  w.title_text_.GetFontNameData(kAny3, true)->ToUnicodeBytes(u"Segoe UI", kAny3);
  w.has_close_ = 1;
  w.GetClsImgData(kAny4, true)->data = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  w.GetClsPosData(kAny4, true)->data = {0x18, 0x01, 4, 0, 0, 0, 0};
  w.icons_.SetImageIndex(0, kAny4, 0);
  w.icons_.SetWidth(32, kAny4, 0);
}

void WriteConfig(Config& config, const fs::path& path) {
  WriteStream stream;
  config.SaveToStream(stream);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::streamsize>(stream.Size()));
}

FlowFiles& Files() {
  static FlowFiles files = [] {
    FlowFiles f;
    f.folder = fs::temp_directory_path() / "zvxpp_pm_flow_bench";
    fs::remove_all(f.folder);
    fs::create_directories(f.folder);
    for (int i = 0; i < kFiles; ++i) {
      fs::path path = f.folder / ("marks" + std::to_string(i) + ".ini");
      std::ofstream out(path);
      for (int s = 0; s < 6; ++s) out << "[Other" << s << "]\nShown=1\nClicked=0\nInstallDate=45292\n\n";
      out << "[Promo]\nPresent=1\nInstallDate=45292\n";
      f.ini.push_back(path.string());
    }
    f.shown = f.folder / "shown.ini";
    f.config = f.folder / "flow.upt";
    f.single_node_config = f.folder / "single.upt";

    Config config;
    std::vector<uint8_t> image(2048, 0x42);
    const fs::path image_path = f.folder / "image.png";
    std::ofstream(image_path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 2048);
    config.DataImgs().ReadDataFromImageFile(image_path.generic_u16string());
    for (int n = 1; n <= kNodes; ++n) {
      PmNode* node = config.GetNode(4, 1, static_cast<uint32_t>(n), true);
      for (int k = 0; k < kNeeds; ++k) {
        Condition& need = *node->GetNeed(k, true);
        const int first = (n * kNeeds + k) % kFiles;
        const int second = (first + 1) % kFiles;
        const bool passes = n == kNodes && k == kNeeds - 1;
        const std::string second_key = passes ? "Present" : "Absent";
        AddEntry(need.check_list_, U16(f.ini[first] + ";Promo;Present"), 1);
        AddEntry(need.check_list_, U16(f.ini[second] + ";Promo;" + second_key), 1);
        f.reads.emplace_back(first, "Present");
        f.reads.emplace_back(second, second_key);
      }
      Condition& last = *node->GetNeed(kNeeds - 1, false);
      AddEntry(last.show_marks_, U16(f.shown.string() + ";PM;*Shown"), 0);
      FillWindow(node->DataWindow());
      node->DataUrl().GetUrl(kAny3)->ToBytes(u"https://example.com/offer?usr=1&usr=&ver=&type=&kind=*", kAny3);
      node->DataStat().GetStat(kAny3, true)->ToBytes(u"event=*", kAny3);
    }
    WriteConfig(config, f.config);

    Config single;
    single.DataImgs().ReadDataFromImageFile(image_path.generic_u16string());
    PmNode* node = single.GetNode(4, 1, 1, true);
    node->GetNeed(0, true);
    FillWindow(node->DataWindow());
    WriteConfig(single, f.single_node_config);
    return f;
  }();
  return files;
}

ZvxList* Description() {
  static ZvxList* description = [] {
    ZvxList* list = NVL_Create();
    NVL_SetValue(list, u"nLicense", u"1");
    return list;
  }();
  return description;
}

// Every content request of a host, freeing each list.
int RequestAllContent() {
  int answered = 0;
  for (int32_t kind = 0; kind <= 5; ++kind) {
    for (int32_t sub = 0; sub < 3; ++sub) {
      const int32_t type = kind | (sub << 8);
      for (auto request : {PM_GetImage, PM_GetText, PM_GetFont}) {
        ZvxList* list = nullptr;
        if (request(&list, 0, type)) ++answered;
        PM_FreeList(&list);
      }
    }
  }
  answered += PM_GetPromSwitch(1);
  answered += PM_GetUrl(2)[0] != 0;
  answered += PM_GetStat(2)[0] != 0;
  return answered;
}

void BM_PmFlow(benchmark::State& state) {
  FlowFiles& f = Files();
  const std::u16string config = f.config.generic_u16string();
  for (auto _ : state) {
    if (!PM_LoadConfig(config.c_str(), Description()) || !PM_IsShow()) {
      state.SkipWithError("the promotion was not chosen");
      break;
    }
    benchmark::DoNotOptimize(RequestAllContent());
    benchmark::DoNotOptimize(PM_WriteShowW(2));
    PM_UnLoad();
  }
}

// The least the rules' reads cost: each file opened, read and parsed by
// inih, looking up the entry's key; then the show mark read and saved.
struct Lookup {
  const char* name;
  bool found = false;
};

int FindKey(void* user, const char* section, const char* name, const char*) {
  auto* lookup = static_cast<Lookup*>(user);
  if (strcasecmp(section, "Promo") == 0 && strcasecmp(name, lookup->name) == 0) lookup->found = true;
  return 1;
}

void BM_InihFloor(benchmark::State& state) {
  FlowFiles& f = Files();
  const std::string shown = f.shown.string();
  for (auto _ : state) {
    int found = 0;
    for (const auto& [file, key] : f.reads) {
      Lookup lookup{key.c_str()};
      ini_parse(f.ini[static_cast<size_t>(file)].c_str(), FindKey, &lookup);
      found += lookup.found;
    }
    Lookup mark{"tipShown"};
    ini_parse(shown.c_str(), FindKey, &mark);
    SaveValueByHand(shown, "tipShown=1\r\n");
    benchmark::DoNotOptimize(found);
  }
}

// One text request on a chosen node, straight on the engine, and the same
// through the C ABI (which builds the host's list).
PmEngine& ChosenEngine() {
  static PmEngine* engine = [] {
    auto* e = new PmEngine();
    e->LoadConfig(Files().single_node_config.generic_u16string());
    HostDescription info;
    info.language = u"en";
    e->SetProductInfo(info);
    if (!e->IsShow()) std::fprintf(stderr, "pm_flow_bench: no node chosen\n");
    return e;
  }();
  return *engine;
}

void BM_EngineGetText(benchmark::State& state) {
  PmEngine& engine = ChosenEngine();
  PmTextInfo warm;
  engine.GetText(warm, 0, 1);  // the first request of its kind sizes the buffer
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    PmTextInfo info;
    benchmark::DoNotOptimize(engine.GetText(info, 0, 1));
    benchmark::DoNotOptimize(info.text);
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

// The bare lookup: the 16 tries of one keyed list whose only entry is the
// last try's key.
void BM_Bare16TryLookup(benchmark::State& state) {
  KeyedBlockList list;
  list.Append(std::make_unique<Block>(8, kAny4));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConfigPart::GetDataBase(list, 0, 1, 0, 0));
  }
}

void BM_AbiGetText(benchmark::State& state) {
  FlowFiles& f = Files();
  PM_UnLoad();
  PM_LoadConfig(f.single_node_config.generic_u16string().c_str(), Description());
  PM_IsShow();
  for (auto _ : state) {
    ZvxList* list = nullptr;
    benchmark::DoNotOptimize(PM_GetText(&list, 0, 1));
    PM_FreeList(&list);
  }
  PM_UnLoad();
}

BENCHMARK(BM_PmFlow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InihFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineGetText);
BENCHMARK(BM_Bare16TryLookup);
BENCHMARK(BM_AbiGetText);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv,
                                     {{"BM_PmFlow", "BM_InihFloor"},
                                      {"BM_EngineGetText", "BM_Bare16TryLookup"},
                                      {"BM_AbiGetText", "BM_Bare16TryLookup"}});
}
