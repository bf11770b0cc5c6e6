// A small host: loads the engine library the way a desktop application does,
// describes itself, loads a configuration and runs the promotion flow:
// decide, fetch the content, record the show, and on the next run see the
// show-once rule hold the promotion back.
//
//   sample_host [configuration] [/formdebuglog]
//
// Without a configuration path the library looks for "popconfig.upt" beside
// this program. With /formdebuglog the library writes its log beside itself
// (ZVXPP.log on Windows, libZVXPP.log on Linux). Marks go to the folder named
// by ZVXPP_SAMPLE_DATA, by default "sample-data" beside this program.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_loader.h"
#include "pm_api.h"
#include "sample_hd_flow.h"

namespace {

using zvxpp_host::Api;
using zvxpp_host::ContentType;
using zvxpp_host::Library;
using zvxpp_host::Narrow;
using zvxpp_host::PmApi;
using zvxpp_host::U16;

// The folder the sample configuration's marks live in (%ZVXPP_SAMPLE_DATA%).
std::string ChooseMarkFolder(const std::string& program_folder) {
  if (const char* chosen = std::getenv("ZVXPP_SAMPLE_DATA"); chosen != nullptr && *chosen != 0) return chosen;
  std::string folder = program_folder + "sample-data";
#if defined(_WIN32)
  _putenv_s("ZVXPP_SAMPLE_DATA", folder.c_str());
#else
  setenv("ZVXPP_SAMPLE_DATA", folder.c_str(), 1);
#endif
  return folder;
}

int64_t Number(const Api& api, const ZvxList* list, const char16_t* name) {
  return std::strtoll(Narrow(api.NVL_Value(list, name)).c_str(), nullptr, 10);
}

const char16_t* TextAt(const Api& api, const ZvxList* list, const char16_t* name) {
  return reinterpret_cast<const char16_t*>(static_cast<intptr_t>(Number(api, list, name)));
}

// Content kinds of the PM window, their names and how many sub-indexes a
// host asks for (image variants, icons, custom texts).
struct KindName {
  int32_t kind;
  const char* name;
  int32_t subs;
};
constexpr KindName kImageKinds[] = {
    {1, "background", 1}, {2, "button", 3}, {3, "close button", 3}, {4, "icon", 8}, {0, "extra", 3}};
constexpr KindName kTextKinds[] = {{1, "title", 1},         {2, "button caption", 1}, {3, "purchase caption", 1},
                                   {4, "close caption", 1}, {5, "custom text", 8},    {0, "extra", 1}};
constexpr int32_t kFlag4 = 0;  // this host has no fourth selector

void PrintImages(const Api& api, const PmApi& pm) {
  for (const KindName& k : kImageKinds) {
    for (int32_t sub = 0; sub < k.subs; ++sub) {
      ZvxList* list = nullptr;
      if (!pm.PM_GetImage(&list, kFlag4, ContentType(k.kind, sub))) continue;
      std::printf("  image %-12s #%d: %lld bytes at left %lld, top %lld", k.name, sub,
                  static_cast<long long>(Number(api, list, u"nLen")),
                  static_cast<long long>(Number(api, list, u"nLeft")),
                  static_cast<long long>(Number(api, list, u"nTop")));
      if (k.kind == 4) std::printf(", width %lld", static_cast<long long>(Number(api, list, u"nWidth")));
      std::printf("\n");
      pm.PM_FreeList(&list);
    }
  }
}

void PrintTextsAndFonts(const Api& api, const PmApi& pm) {
  for (const KindName& k : kTextKinds) {
    for (int32_t sub = 0; sub < k.subs; ++sub) {
      ZvxList* text = nullptr;
      if (pm.PM_GetText(&text, kFlag4, ContentType(k.kind, sub))) {
        // Copied at once: the text lives until the next text or font request.
        std::printf("  text  %-16s #%d: \"%s\" ", k.name, sub, Narrow(TextAt(api, text, u"pText")).c_str());
        if (k.kind == 2) {  // a caption sits on its button, moved by its offset
          std::printf("offset %lld\n", static_cast<long long>(Number(api, text, u"nOffset")));
        } else {
          std::printf("at left %lld, top %lld (placement %lld)\n", static_cast<long long>(Number(api, text, u"nLeft")),
                      static_cast<long long>(Number(api, text, u"nTop")),
                      static_cast<long long>(Number(api, text, u"nPos")));
        }
        pm.PM_FreeList(&text);
      }
      ZvxList* font = nullptr;
      if (pm.PM_GetFont(&font, kFlag4, ContentType(k.kind, sub))) {
        // Colours come as Windows COLORREF values, 0x00BBGGRR (red in the low byte).
        std::printf("  font  %-16s #%d: %s, size %lld, colour 0x%08llX (0x00BBGGRR), bold %lld\n", k.name, sub,
                    Narrow(TextAt(api, font, u"szFontName")).c_str(),
                    static_cast<long long>(-Number(api, font, u"nFontSize")),
                    static_cast<unsigned long long>(Number(api, font, u"nNormalColor")),
                    static_cast<long long>(Number(api, font, u"nBold")));
        pm.PM_FreeList(&font);
      }
    }
  }
}

// The pop-up promotion: decide, show what it holds, record the show.
// Returns whether the configuration loaded.
bool RunPmFlow(const Api& api, const PmApi& pm, const ZvxChar* path, ZvxList* description,
               const std::string& mark_folder) {
  bool loaded = pm.PM_LoadConfig(path, description) != 0;
  std::printf("PM_LoadConfig: %s\n", loaded ? "loaded" : "failed");
  // A second load call only refreshes the description.
  std::printf("PM_LoadConfig again: %s\n", pm.PM_LoadConfig(nullptr, description) ? "loaded" : "failed");
  if (!pm.PM_IsShow()) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(mark_folder) / "marks.ini", error)) {
      std::printf(
          "PM_IsShow: no. The promotion was shown on an earlier run (marks in %s):\n"
          "           its show-once rule now holds it back. Delete that folder to see it again.\n",
          mark_folder.c_str());
    } else {
      std::printf("PM_IsShow: no promotion for this host\n");
    }
    pm.PM_UnLoad();
    return loaded;
  }
  std::printf("PM_IsShow: yes\nPM_IsShowTip: %s\n", pm.PM_IsShowTip() ? "yes" : "no");
  PrintImages(api, pm);
  PrintTextsAndFonts(api, pm);
  std::printf("  switch values: %d %d %d\n", pm.PM_GetPromSwitch(0), pm.PM_GetPromSwitch(1), pm.PM_GetPromSwitch(3));
  std::printf("  URL:        %s\n", Narrow(pm.PM_GetUrl(2)).c_str());
  std::printf("  statistics: %s\n", Narrow(pm.PM_GetStat(2)).c_str());
  const bool written = pm.PM_WriteShowW(2) != 0;
  const bool recorded = pm.PM_ReadShowR(2) != 0;
  std::printf("PM_WriteShowW: %s; PM_ReadShowR: %s (marks in %s)\n", written ? "written" : "nothing written",
              recorded ? "shown" : "not shown", mark_folder.c_str());
  pm.PM_UnLoad();
  return loaded;
}

void PrintLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("log: none (start the host with /formdebuglog to write %s)\n", path.c_str());
    return;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("log %s:\n", path.c_str());
  std::string line;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char16_t c =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (c == u'\n') {
      std::printf("  | %s\n", line.c_str());
      line.clear();
    } else if (c != u'\r') {
      line.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string config;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg.substr(1) != "formdebuglog") config = arg;
  }
  try {
    std::string folder = zvxpp_host::ExecutableFolder();
    const std::string mark_folder = ChooseMarkFolder(folder);
    Library library(folder + zvxpp_host::LibraryFileName());
    Api api(library);
    PmApi pm_api(library);
    std::printf("library: %s%s\n", folder.c_str(), zvxpp_host::LibraryFileName().c_str());

    // The host description: numbers as texts, texts as addresses.
    std::u16string insur = u"sample-host", language = u"de", version = u"12.3.4.5";
    ZvxList* description = api.NVL_Create();
    api.NVL_SetValue(description, u"nPt", u"1");
    api.NVL_SetValue(description, u"nLicense", u"2");
    api.NVL_SetValue(description, u"nTrialDay", u"14");
    api.NVL_SetValue(description, u"nUsr", u"0");
    api.NVL_SetValue(description, u"sInsur", zvxpp_host::AddressOf(insur).c_str());
    api.NVL_SetValue(description, u"sLan", zvxpp_host::AddressOf(language).c_str());
    api.NVL_SetValue(description, u"sVersion", zvxpp_host::AddressOf(version).c_str());
    std::printf("host description: %d lines, nLicense=%s\n", api.NVL_Count(description),
                zvxpp_host::Narrow(api.NVL_Value(description, u"NLICENSE")).c_str());

    std::u16string path = U16(config);
    const ZvxChar* path_arg = config.empty() ? nullptr : path.c_str();
    std::printf("configuration: %s\n", config.empty() ? "popconfig.upt beside the host" : config.c_str());
    bool pm = RunPmFlow(api, pm_api, path_arg, description, mark_folder);
    bool hd = api.HD_LoadConfig(path_arg, description) != 0;
    std::printf("HD_LoadConfig: %s\n", hd ? "loaded" : "failed");
    api.HD_WriteLog(u"sample host: configuration checked");
    zvxpp_host::RunHdFlow(library, api, description, path_arg);

    api.HD_UnLoad();
    api.NVL_Free(description);
    PrintLog(folder + zvxpp_host::LogFileName());
    return pm && hd ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sample_host: %s\n", error.what());
    return 2;
  }
}
