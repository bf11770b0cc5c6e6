// Loading and parsing INI files (every audience rule reads its file afresh)
// against inih on the same content, and writing many keys into one object.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>
#include <string>
#include <strings.h>
#include <vector>

#include "base/utf.h"
#include "platform/ini_file.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

// A mark file of the kind the library keeps: sections of a few keys, about
// `bytes` long in UTF-16LE. The key looked up sits in the last section.
std::u16string MarkFileText(size_t bytes) {
  std::u16string text;
  for (int section = 0; text.size() * 2 < bytes; ++section) {
    std::u16string n = zvxpp::AsciiToUtf16(std::to_string(section));
    text += u"[Promo" + n + u"]\r\n";
    text += u"iconShown=1\r\n";
    text += u"tipShown = 0\r\n";
    text += u"ShowPID=" + n + u"4711\r\n";
    text += u"InstallDate=01/01/2024 18:00:00:000\r\n\r\n";
  }
  text += u"[Last]\r\nWanted=yes\r\n";
  return text;
}

struct Fixture {
  fs::path utf16, utf8;
  size_t content_bytes = 0;
};

Fixture& FilesOf(size_t bytes) {
  static std::map<size_t, Fixture> fixtures;
  Fixture& fixture = fixtures[bytes];
  if (fixture.content_bytes != 0) return fixture;
  std::u16string text = MarkFileText(bytes);
  fs::path dir = fs::temp_directory_path() / ("zvxpp_ini_bench_" + std::to_string(bytes));
  fs::create_directories(dir);
  fixture.utf16 = dir / "marks16.ini";
  fixture.utf8 = dir / "marks8.ini";
  std::ofstream(fixture.utf16, std::ios::binary) << "\xFF\xFE" << zvxpp::StringToUtf16Le(text);
  std::ofstream(fixture.utf8, std::ios::binary) << zvxpp::Utf16ToUtf8(text);
  fixture.content_bytes = text.size();  // characters: the same content either way
  return fixture;
}

void LoadAndRead(benchmark::State& state, bool utf16) {
  Fixture& files = FilesOf(static_cast<size_t>(state.range(0)));
  std::u16string path = (utf16 ? files.utf16 : files.utf8).generic_u16string();
  for (auto _ : state) {
    zvxpp::IniFile ini;
    ini.LoadFromFile(path);
    std::u16string value = ini.ReadString(u"last", u"wanted", u"");
    benchmark::DoNotOptimize(value);
    if (value != u"yes") state.SkipWithError("value not found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.content_bytes));
}

// A load followed by a write, as the mark records do: every line is built.
void BM_SafeIniLoadAndWrite(benchmark::State& state) {
  Fixture& files = FilesOf(static_cast<size_t>(state.range(0)));
  std::u16string path = files.utf16.generic_u16string();
  for (auto _ : state) {
    zvxpp::IniFile ini;
    ini.LoadFromFile(path);
    ini.WriteString(u"last", u"shown", u"1");
    benchmark::DoNotOptimize(ini.Sections().Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.content_bytes));
}

void BM_SafeIniLoadUtf16(benchmark::State& state) { LoadAndRead(state, true); }
void BM_SafeIniLoadUtf8(benchmark::State& state) { LoadAndRead(state, false); }

// inih finds the value while it parses: the least work a reader can do.
struct Lookup {
  const char* section;
  const char* name;
  std::string value;
};

int FindValue(void* user, const char* section, const char* name, const char* value) {
  auto* lookup = static_cast<Lookup*>(user);
  if (lookup->value.empty() && strcasecmp(section, lookup->section) == 0 && strcasecmp(name, lookup->name) == 0) {
    lookup->value = value;
  }
  return 1;
}

// inih keeping every entry, as an in-memory INI document does.
int KeepAll(void* user, const char* section, const char* name, const char* value) {
  auto* entries = static_cast<std::vector<std::string>*>(user);
  entries->push_back(std::string(section) + "/" + name + "=" + value);
  return 1;
}

void BM_InihLookup(benchmark::State& state) {
  Fixture& files = FilesOf(static_cast<size_t>(state.range(0)));
  std::string path = files.utf8.string();
  for (auto _ : state) {
    Lookup lookup{"last", "wanted", {}};
    ini_parse(path.c_str(), FindValue, &lookup);
    benchmark::DoNotOptimize(lookup.value);
    if (lookup.value != "yes") state.SkipWithError("value not found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.content_bytes));
}

void BM_InihKeepAll(benchmark::State& state) {
  Fixture& files = FilesOf(static_cast<size_t>(state.range(0)));
  std::string path = files.utf8.string();
  for (auto _ : state) {
    std::vector<std::string> entries;
    ini_parse(path.c_str(), KeepAll, &entries);
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.content_bytes));
}

// Distinct keys one after another into one section: linear when the
// indexes are kept up to date rather than rebuilt.
void BM_SafeIniWriteKeys(benchmark::State& state) {
  std::vector<std::u16string> keys;
  for (int64_t i = 0; i < state.range(0); ++i) keys.push_back(u"key" + zvxpp::AsciiToUtf16(std::to_string(i)));
  for (auto _ : state) {
    zvxpp::IniFile ini;
    for (const auto& key : keys) ini.WriteString(u"Marks", key, u"1");
    benchmark::DoNotOptimize(ini.Sections().Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same keys into a bare hash map with their lines beside it: what any
// hashed store of that size costs (memory effects included).
void BM_HashMapBaseline(benchmark::State& state) {
  std::vector<std::u16string> keys;
  for (int64_t i = 0; i < state.range(0); ++i) keys.push_back(u"key" + zvxpp::AsciiToUtf16(std::to_string(i)));
  for (auto _ : state) {
    std::unordered_map<std::u16string, int32_t> index;
    std::vector<std::u16string> lines;
    for (const auto& key : keys) {
      if (index.find(key) == index.end()) {
        index.emplace(key, static_cast<int32_t>(lines.size()));
        lines.push_back(key + u"=1");
      }
    }
    benchmark::DoNotOptimize(lines.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int64_t kSmall = 1024;
constexpr int64_t kLarge = 1024 * 1024;

BENCHMARK(BM_SafeIniLoadUtf16)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_SafeIniLoadUtf8)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_SafeIniLoadAndWrite)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_InihLookup)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_InihKeepAll)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_SafeIniWriteKeys)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_HashMapBaseline)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv,
                                     {
                                         {"BM_SafeIniLoadUtf16/1024", "BM_InihLookup/1024"},
                                         {"BM_SafeIniLoadUtf16/1048576", "BM_InihLookup/1048576"},
                                         {"BM_SafeIniLoadUtf16/1024", "BM_InihKeepAll/1024"},
                                         {"BM_SafeIniLoadUtf16/1048576", "BM_InihKeepAll/1048576"},
                                         {"BM_SafeIniLoadUtf8/1048576", "BM_InihLookup/1048576"},
                                         {"BM_SafeIniLoadAndWrite/1024", "BM_InihKeepAll/1024"},
                                         {"BM_SafeIniLoadAndWrite/1048576", "BM_InihKeepAll/1048576"},
                                         {"BM_SafeIniWriteKeys/10000", "BM_SafeIniWriteKeys/1000"},
                                         {"BM_SafeIniWriteKeys/100000", "BM_SafeIniWriteKeys/10000"},
                                         {"BM_SafeIniWriteKeys/1000", "BM_HashMapBaseline/1000"},
                                         {"BM_SafeIniWriteKeys/10000", "BM_HashMapBaseline/10000"},
                                         {"BM_SafeIniWriteKeys/100000", "BM_HashMapBaseline/100000"},
                                     });
}
