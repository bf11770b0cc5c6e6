// Loading a realistic large configuration (200 PM and 200 HD nodes with
// needs, windows, texts, URLs and statistics texts, and 20 MiB of images)
// against a plain whole-file read of the same bytes, and the heap the loaded
// configuration holds and the peak heap of its load against the file size.
//
// The configuration is written once through the library's own classes and
// SaveToStream. Heap is counted by replacing the global operator new and
// delete of this executable.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

#include "base/utf.h"
#include "container/config.h"
#include "ratio_reporter.h"

// ---- heap accounting ---------------------------------------------------------------

namespace {

// Bytes live through the replaced operators below: sizes asked for, minus sizes freed. Header
// bytes and malloc's own overhead are not counted. Relaxed ordering is enough because the values
// are only read as totals.
std::atomic<int64_t> g_heap_bytes{0};
// The most g_heap_bytes reached since the last ResetHeapPeak.
std::atomic<int64_t> g_heap_peak{0};

// Setting the peak to the current live count lets a later peak reading, minus a reading taken just
// before, give the highest rise over that stretch alone.
void ResetHeapPeak() { g_heap_peak.store(g_heap_bytes.load()); }

// Every block carries its size in a header so that unsized deletes count too.
constexpr size_t kHeader = alignof(std::max_align_t);

// The caller's pointer sits kHeader bytes past the malloc'd block, so it keeps max_align_t
// alignment, and the requested size sits in front of it. The loop raises the peak: on failure
// compare_exchange_weak reloads `peak`, and the loop stops once `now` is stored or another thread
// has stored something higher. Example: peak 100, now 150, so 150 is stored.
void* CountedAlloc(size_t size) {
  void* raw = std::malloc(size + kHeader);
  // A null result goes to the nothrow forms as is; CountedNew turns it into bad_alloc.
  if (raw == nullptr) return nullptr;
  *static_cast<size_t*>(raw) = size;
  const int64_t now = g_heap_bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                      static_cast<int64_t>(size);
  int64_t peak = g_heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(raw) + kHeader;
}

// Deleting null must do nothing, so it returns before touching a header that isn't there.
void CountedFree(void* p) noexcept {
  if (p == nullptr) return;
  void* raw = static_cast<char*>(p) - kHeader;
  g_heap_bytes.fetch_sub(static_cast<int64_t>(*static_cast<size_t*>(raw)), std::memory_order_relaxed);
  std::free(raw);
}

void* CountedNew(size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The sized deletes ignore their size argument and read the header, so sized and unsized frees
// subtract the same amount.
void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace {

namespace fs = std::filesystem;
using namespace zvxpp;

constexpr int kPmNodes = 200;
constexpr int kHdNodes = 200;
constexpr int kImages = 80;
constexpr size_t kImageBytes = 256 * 1024;  // 80 x 256 KiB = 20 MiB
// Each per-language text and URL gets one entry for every language from 0 to 10.
constexpr uint32_t kLanguages = 11;

const uint32_t kAny3 = MakeFlag(255, 255, 255);
const uint32_t kAny4 = MakeFlag(255, 255, 255, 0);

// One text per language, each with a suffix running from " #a" (lang 0) to " #k" (lang 10), then a
// single position, font size 12, font name, colour and bold entry under kAny3.
void FillText(TextBlock& block, const std::u16string& text) {
  for (uint32_t lang = 0; lang < kLanguages; ++lang) {
    const uint32_t flag = MakeFlag(lang, 255, 255);
    block.GetTextData(flag, true)->ToUnicodeBytes(text + u" #" + static_cast<char16_t>(u'a' + lang), flag);
  }
  block.GetPosData(kAny3, true);
  block.GetFontSizeData(kAny3, true)->data = {12};
  block.GetFontNameData(kAny3, true)->ToUnicodeBytes(u"Segoe UI", kAny3);
  block.GetFontColorData(kAny3, true);
  block.GetFontBoldData(kAny3, true)->data = {1};
}

// 0x7FF sets the low 11 bits, one for each of the kLanguages languages. Each of the three mark
// lists gets one entry naming section Promo<i> with value 1.
void FillNeed(Condition& need, int i) {
  need.window1_enabled_ = 1;
  need.window1_first_day_ = 45292;
  need.languages_ = 0x7FF;
  need.SetText(Condition::kLicenseText, u"1;2;5;6");
  need.SetTrial(30, 1);
  for (IndexedBlockList* list : {&need.check_list_, &need.show_marks_, &need.click_marks_}) {
    list->push_back(std::make_unique<Block>());
    list->back()->ToBytes(u"%APPDATA%\\Vendor\\marks.ini;Promo" + AsciiToUtf16(std::to_string(i)) + u";Key", 1);
  }
}

// Eleven URLs, each naming offer `i` and its language letter, then one type entry and one
// statistics text under kAny3.
void FillUrlAndStat(UrlBlock& url, StatBlock& stat, int i) {
  for (uint32_t lang = 0; lang < kLanguages; ++lang) {
    const uint32_t flag = MakeFlag(lang, 255, 255);
    url.GetUrl(flag)->ToBytes(u"https://example.com/offer/" + AsciiToUtf16(std::to_string(i)) +
                                  u"?lang=" + static_cast<char16_t>(u'a' + lang) + u"&usr=&ver=&insur=&type=",
                              flag);
  }
  url.GetType(0, true)->ToBytes(u"free;trial;lifetime;exp", 0);
  stat.GetStat(kAny3, true)->ToBytes(u"https://stats.example.com/s?id=*", kAny3);
}

// The nodes cycle through the 80 images: node 85 uses image 5.
uint16_t ImageIndex(int i) { return static_cast<uint16_t>(i % kImages); }

// The fixed seed gives the same image bytes on every run. The one buffer is refilled before each
// file is written, so no two images match.
void WriteImageFiles(const fs::path& folder, ImageStore& store) {
  std::mt19937 random(7);
  std::vector<char> bytes(kImageBytes);
  for (int i = 0; i < kImages; ++i) {
    for (char& b : bytes) b = static_cast<char>(random());
    fs::path path = folder / ("image" + std::to_string(i) + ".png");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    store.ReadDataFromImageFile(path.generic_u16string());
  }
}

// The keys are (4, i / 100, i % 100): i = 150 gives (4, 1, 50), and they stay distinct for i <
// 200. The second need is filled with i + 1, so its marks name the next node's section.
void AddPmNode(Config& config, int i) {
  PmNode* node = config.GetNode(4, static_cast<uint32_t>(i / 100), static_cast<uint32_t>(i % 100), true);
  FillNeed(*node->GetNeed(0, true), i);
  FillNeed(*node->GetNeed(1, true), i + 1);
  PmWindow& w = node->DataWindow();
  w.GetBgImgData(kAny4, true)->data = {static_cast<uint8_t>(ImageIndex(i)), 0};
  w.has_button_ = 1;
  Block* btn = w.GetBtnImgData(kAny4, true);
  // Writes bytes 0, 2 and 4 of the button image data, setting images i, i+1 and i+2. The data must
  // already hold at least five bytes.
  for (int k = 0; k < 3; ++k) btn->data[static_cast<size_t>(2 * k)] = static_cast<uint8_t>(ImageIndex(i + k));
  FillText(w.button_text_, u"Buy now");
  w.has_title_ = 1;
  FillText(w.title_text_, u"Limited offer for you");
  w.has_close_ = 1;
  w.GetClsImgData(kAny4, true);
  w.GetClsPosData(kAny4, true);
  // Two custom-text groups, told apart only by the fourth part of the flag (0 and 1).
  for (uint32_t key = 0; key < 2; ++key) {
    auto* items = w.GetCustomTextData(MakeFlag(255, 255, 255, key), true);
    items->push_back(std::make_unique<TextBlock>(false));
    FillText(*items->back(), u"Save 50% today on the full version of the product");
  }
  FillText(w.extra_content_, u"Extra");
  FillUrlAndStat(node->DataUrl(), node->DataStat(), i);
  node->GetNums(0, true)->data = {1};
  node->GetNums(1, true)->data = {1};
  node->GetNums(2, true)->data = {1, 0, 1};
  node->SetNote(u"Generated PM node");
}

// The position cycles through 2, 3 and 8: i = 4 gives position 3 with keys (0, 4). The pair (i /
// 100, i % 100) already differs for every i < 200.
void AddHdNode(Config& config, int i) {
  static constexpr uint32_t kPositions[] = {2, 3, 8};
  HdNode* node = config.HdPromData().GetNode(kPositions[i % 3], static_cast<uint32_t>(i / 100),
                                              static_cast<uint32_t>(i % 100), true);
  node->close_type_ = 1;
  FillNeed(*node->GetNeed(0, true), i);
  FillUrlAndStat(node->DataUrl(), node->DataStat(), i);
  HdWindow& w = node->DataWindow();
  w.GetBgImgData(kAny4, true)->data = {static_cast<uint8_t>(ImageIndex(i)), 0, 4, 0, 4, 0};
  w.GetBtnImgData(kAny4, true);
  for (uint32_t lang = 0; lang < kLanguages; ++lang) {
    const uint32_t flag = MakeFlag(lang, 255, 255, 0);
    w.GetTitleTextData(flag, true)->ToUnicodeBytes(u"Banner title", flag);
    w.GetDescTextData(flag, true)->ToUnicodeBytes(u"A longer description of what the banner offers", flag);
  }
  w.GetExtData(kAny4, true);
  w.title_font_list_.Append(std::make_unique<FlagGroup<TextBlock>>(kAny4, false));
  // Index 0 is the group appended just above, the first one on this new node.
  FillText(w.title_font_list_[0].value, u"");
  FillText(w.button_font_, u"Learn more");
  FillText(w.entry_font_, u"Enter code");
  node->GetNums(0, true)->data = {5};
}

// `bytes` is kept in memory for the parse benchmarks. `buffer` is built from it and written
// nowhere else.
struct LargeConfig {
  fs::path path;
  std::vector<uint8_t> bytes;
  FileBuffer buffer;  // the same bytes, shared
};

// Built on the first call, which main makes before any benchmark runs. The configuration is saved
// through SaveToStream, its bytes are moved out with Release, and then it is written to disk for
// the file-based benchmarks.
const LargeConfig& Large() {
  static const LargeConfig kLarge = [] {
    LargeConfig result;
    fs::path folder = fs::temp_directory_path() / "zvxpp_parse_bench";
    fs::create_directories(folder);
    Config config;
    WriteImageFiles(folder, config.DataImgs());
    for (int i = 0; i < kPmNodes; ++i) AddPmNode(config, i);
    for (int i = 0; i < kHdNodes; ++i) AddHdNode(config, i);
    WriteStream out;
    config.SaveToStream(out);
    result.bytes = out.Release();
    result.buffer = MakeFileBuffer(result.bytes);
    result.path = folder / "popconfig.upt";
    std::ofstream(result.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(result.bytes.data()), static_cast<std::streamsize>(result.bytes.size()));
    return result;
  }();
  return kLarge;
}

// Every benchmark here counts the same saved size per iteration, so their bytes-per-second figures
// compare directly.
void SetCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Large().bytes.size()));
}

// The counters report the last iteration only. `held` is the rise in live heap with the
// configuration still alive, and `peak` is the highest rise during the load. Example: 100 MiB
// before, 130 after and 145 at the top gives held 30 and peak 45 MiB.
void BM_OpenConfigFile(benchmark::State& state) {
  const std::u16string path = Large().path.generic_u16string();
  int64_t held = 0;
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t before = g_heap_bytes.load();
    ResetHeapPeak();
    const auto start = std::chrono::steady_clock::now();
    auto config = OpenConfigFile(path);
    // A loaded configuration lives until its engine unloads, so only the
    // load is timed. Timed by hand: pausing the benchmark's timer around the
    // release added part of the paused time to the wall time here.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Read before `config` goes out of scope at the end of the iteration, after its time was
    // already recorded.
    held = g_heap_bytes.load() - before;
    peak = g_heap_peak.load() - before;
    benchmark::DoNotOptimize(config.get());
    // Only the PM node count is checked against what was written; the HD nodes are not counted.
    if (!config->IsChecked() || config->DataNode().size() != kPmNodes) state.SkipWithError("bad configuration");
  }
  const double file_size = static_cast<double>(Large().bytes.size());
  state.counters["file_MiB"] = file_size / (1 << 20);
  state.counters["heap_MiB"] = static_cast<double>(held) / (1 << 20);
  state.counters["held_per_file_byte"] = static_cast<double>(held) / file_size;
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / file_size;
  SetCounters(state);
}
// With manual time, the reported time is the sum of the SetIterationTime values, and the name
// gains the "/manual_time" suffix that main's ratio pairs use.
BENCHMARK(BM_OpenConfigFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// Parsing a buffer already in memory, in place (what OpenConfigFile does
// after its read).
void BM_ParseConfigFromMemory(benchmark::State& state) {
  const FileBuffer& buffer = Large().buffer;
  for (auto _ : state) {
    auto config = ParseConfigInPlace(buffer);
    benchmark::DoNotOptimize(config.get());
    // The destruction is kept outside the timer so that only the parse is measured.
    state.PauseTiming();
    config.reset();
    state.ResumeTiming();
  }
  SetCounters(state);
}
BENCHMARK(BM_ParseConfigFromMemory)->Unit(benchmark::kMillisecond);

// Parsing bytes the caller keeps, which costs one copy of them.
void BM_ParseConfigFromCallerBytes(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Large().bytes;
  for (auto _ : state) {
    auto config = ParseConfig(bytes);
    benchmark::DoNotOptimize(config.get());
    state.PauseTiming();
    config.reset();
    state.ResumeTiming();
  }
  SetCounters(state);
}
BENCHMARK(BM_ParseConfigFromCallerBytes)->Unit(benchmark::kMillisecond);

// The baseline. Timed as the load is: the buffer is released after the
// iteration's time is taken.
void BM_PlainWholeFileRead(benchmark::State& state) {
  const fs::path& path = Large().path;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    // As in the load, the size lookup is inside the timed span.
    std::vector<char> bytes(fs::file_size(path));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  SetCounters(state);
}
BENCHMARK(BM_PlainWholeFileRead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Written before any benchmark runs: writing the files just before the
  // first one (the load) slowed it down, whatever came second.
  Large();
  // The two parse benchmarks use the library's own timer, yet both are compared against the
  // manually timed read.
  return zvxpp::bench::RunWithRatios(argc, argv,
                                     {{"BM_OpenConfigFile/manual_time", "BM_PlainWholeFileRead/manual_time"},
                                      {"BM_ParseConfigFromMemory", "BM_PlainWholeFileRead/manual_time"},
                                      {"BM_ParseConfigFromCallerBytes", "BM_PlainWholeFileRead/manual_time"}});
}
