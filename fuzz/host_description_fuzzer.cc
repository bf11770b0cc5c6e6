// Hands arbitrary name=value lines to both load calls as the host
// description. The text members ("sInsur", "sLan", "sVersion") carry
// addresses in the peer's protocol: each such line's value is replaced by
// the address of a zero-terminated UTF-16 copy of that value that the
// fuzzer owns, as a host would pass it; a value that begins with "#" is
// handed over raw without it, as a careless host passes a number ("1033")
// where an address belongs. The configuration is a small valid file written
// once at start-up, so every call after the first takes the description
// over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "support/config_builder.h"
#include "zvxpp/zvxpp.h"

namespace {

std::u16string g_config_path;

bool IsTextMember(std::u16string_view name) {
  for (std::u16string_view member : {u"sInsur", u"sLan", u"sVersion"}) {
    if (zvxpp::EqualsIgnoreCase(name, member)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto path = std::filesystem::temp_directory_path() / "zvxpp-host-description-fuzzer.upt";
  std::vector<uint8_t> bytes = zvxpp::testing::BuildWholeConfig(zvxpp::testing::SampleConfigFixture());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  g_config_path = zvxpp::Utf8ToUtf16(path.string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = zvxpp::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr size_t kMaxLines = 64;
  // The host's strings, alive during the calls; reserved so that no copy
  // moves once its address is handed out.
  std::vector<std::u16string> texts;
  texts.reserve(kMaxLines);
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < kMaxLines) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    size_t equals = line.find(u'=');
    const bool raw = equals != std::u16string::npos && equals + 1 < line.size() && line[equals + 1] == u'#';
    if (raw) {
      line.erase(equals + 1, 1);
    } else if (equals != std::u16string::npos && IsTextMember(std::u16string_view(line).substr(0, equals))) {
      texts.push_back(line.substr(equals + 1));
      line = line.substr(0, equals + 1) +
             zvxpp::Utf8ToUtf16(std::to_string(reinterpret_cast<intptr_t>(texts.back().c_str())));
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }

  ZvxList* list = NVL_Create();
  for (const std::u16string& line : lines) NVL_Add(list, line.c_str());
  PM_LoadConfig(g_config_path.c_str(), list);
  PM_LoadConfig(g_config_path.c_str(), list);
  HD_LoadConfig(g_config_path.c_str(), list);
  HD_LoadConfig(g_config_path.c_str(), list);
  NVL_Free(list);
  return 0;
}
