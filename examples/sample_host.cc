// A small host: loads the engine library the way a desktop application does,
// describes itself, loads a configuration and reports what it sees.
//
//   sample_host [configuration] [/formdebuglog]
//
// Without a configuration path the library looks for "popconfig.upt" beside
// this program. With /formdebuglog the library writes its log beside itself
// (ZVXPP.log on Windows, libZVXPP.log on Linux).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host_loader.h"
#include "sample_hd_flow.h"

namespace {

using zvxpp_host::Api;
using zvxpp_host::Library;
using zvxpp_host::U16;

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
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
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
    Library library(folder + zvxpp_host::LibraryFileName());
    Api api(library);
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
    bool pm = api.PM_LoadConfig(path_arg, description) != 0;
    bool hd = api.HD_LoadConfig(path_arg, description) != 0;
    std::printf("PM_LoadConfig: %s\nHD_LoadConfig: %s\n", pm ? "loaded" : "failed", hd ? "loaded" : "failed");
    // A second load call only refreshes the description.
    std::printf("PM_LoadConfig again: %s\n", api.PM_LoadConfig(nullptr, description) ? "loaded" : "failed");
    api.HD_WriteLog(u"sample host: configuration checked");
    zvxpp_host::RunHdFlow(library, api, description, path_arg);

    api.PM_UnLoad();
    api.HD_UnLoad();
    api.NVL_Free(description);
    PrintLog(folder + zvxpp_host::LogFileName());
    return pm && hd ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sample_host: %s\n", error.what());
    return 2;
  }
}
