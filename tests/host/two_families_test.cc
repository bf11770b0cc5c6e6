// The PM and HD families used from two threads at once, as a host may do
// (each family from one thread at a time): load, walk, content requests,
// mark reads, unload. Run by the tsan preset under
// ThreadSanitizer, which must stay silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_loader.h"
#include "pm_api.h"
#include "support/config_builder.h"

namespace {

namespace fs = std::filesystem;
using zvxpp_host::Api;
using zvxpp_host::Library;

constexpr int kCycles = 300;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One family's load, walk, content requests, mark reads and unload.
struct Family {
  static constexpr int kLoadFailed = -1;

  decltype(::PM_LoadConfig)* load;
  decltype(::PM_UnLoad)* unload;
  std::function<ZvxBool()> is_show;
  // What a host asks of a chosen promotion; returns a digest of the answers.
  std::function<int()> content;
  std::u16string path;

  // What IsShow answered (0 or 1) plus the content digest, or kLoadFailed.
  int Cycle(const ZvxList* description) const {
    if (load(path.c_str(), description) != 1) return kLoadFailed;
    int answer = is_show() != 0 ? 1 : 0;
    answer += 2 * content();
    unload();
    return answer;
  }
};

int TextLength(const ZvxChar* text) {
  int length = 0;
  while (text != nullptr && text[length] != 0) ++length;
  return length;
}

// PM reads a file of the current format revision while HD reads one of the
// earlier revision, whose windows carry no timers: each load must read its
// own file by its own revision, whatever the other thread's load just read.
TEST(TwoFamiliesTest, LoadAndAskOnTwoThreadsAtOnce) {
  const fs::path dir = zvxpp_host::ExecutableFolder();
  zvxpp::testing::ConfigFixture current = zvxpp::testing::SampleConfigFixture();
  zvxpp::testing::ConfigFixture earlier = current;
  earlier.marker = "11111111-2222-3333-4444-555555555555";
  for (auto& node : earlier.pm_nodes) node.window.timers.clear();
  const fs::path pm_file = dir / "two_families_pm.upt";
  const fs::path hd_file = dir / "two_families_hd.upt";
  WriteFile(pm_file, zvxpp::testing::BuildWholeConfig(current));
  WriteFile(hd_file, zvxpp::testing::BuildWholeConfig(earlier));

  Library library(dir.string() + zvxpp_host::LibraryFileName());
  Api api(library);
  ZvxList* description = api.NVL_Create();
  api.NVL_SetValue(description, u"nLicense", u"1");
  const zvxpp_host::PmApi pm_api(library);
  const zvxpp_host::HdApi hd_api(library);
  const Family pm{api.PM_LoadConfig, api.PM_UnLoad, pm_api.PM_IsShow,
                  [&pm_api] {
                    int digest = 0;
                    for (int32_t type = 0; type <= 3; ++type) {
                      ZvxList* list = nullptr;
                      if (pm_api.PM_GetText(&list, 0, type) != 0) {
                        digest += 1 + type;
                        pm_api.PM_FreeList(&list);
                      }
                    }
                    digest += TextLength(pm_api.PM_GetUrl(0)) + pm_api.PM_ReadShowR(1);
                    return digest;
                  },
                  pm_file.generic_u16string()};
  const Family hd{api.HD_LoadConfig, api.HD_UnLoad, hd_api.HD_IsShowBanner,
                  [&hd_api] {
                    int digest = 0;
                    for (int32_t type = 1; type <= 3; ++type) {
                      digest += TextLength(hd_api.HD_GetText(type, 0)) + TextLength(hd_api.HD_GetUrl(type));
                      digest += hd_api.HD_GetCurrentPopWindowRound(type) + hd_api.HD_ReadShowR(type);
                    }
                    return digest;
                  },
                  hd_file.generic_u16string()};

  // Answers on one thread first; both threads must see the same ones.
  const int pm_expected = pm.Cycle(description);
  const int hd_expected = hd.Cycle(description);
  ASSERT_NE(pm_expected, Family::kLoadFailed);
  ASSERT_NE(hd_expected, Family::kLoadFailed);

  auto run = [description](const Family& family, int expected, int* mismatches) {
    for (int i = 0; i < kCycles; ++i) {
      if (family.Cycle(description) != expected) ++*mismatches;
    }
  };
  int pm_mismatches = 0, hd_mismatches = 0;
  std::thread pm_thread(run, std::cref(pm), pm_expected, &pm_mismatches);
  std::thread hd_thread(run, std::cref(hd), hd_expected, &hd_mismatches);
  pm_thread.join();
  hd_thread.join();
  EXPECT_EQ(pm_mismatches, 0);
  EXPECT_EQ(hd_mismatches, 0);

  api.NVL_Free(description);
  fs::remove(pm_file);
  fs::remove(hd_file);
}

}  // namespace
