// Fixtures and file helpers shared by the upt tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/config_builder.h"
#include "upt_bytes.h"
#include "upt_lint.h"

namespace upt::testing {

using zvxpp::testing::ConfigFixture;
using zvxpp::testing::NeedFixture;

inline constexpr int64_t kToday = 46000;  // 2025-12-09

inline Bytes Utf16(std::u16string_view text) {
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

inline bool HasFinding(const std::vector<Finding>& findings, const std::string& code, bool error) {
  for (const Finding& f : findings) {
    if (f.code == code && f.error == error) return true;
  }
  return false;
}

inline Bytes TextBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A need that admits licence 2 and shows once: its check reads the key its
// show mark writes.
inline NeedFixture CleanNeed() {
  NeedFixture need;
  need.license[0] = 2;
  need.lists[0] = {{1, TextBytes("a.ini;s;k")}};
  need.lists[3] = {{0, TextBytes("a.ini;s;k")}};
  return need;
}

// A configuration the linter finds nothing in: one reachable node of each
// section, one need each, a text with its font.
inline ConfigFixture CleanConfig() {
  ConfigFixture config;
  zvxpp::testing::PmNodeFixture pm;
  pm.pos = 4;
  pm.round = 1;
  pm.num = 1;
  pm.needs = {CleanNeed()};
  pm.window.is_title = 1;
  pm.window.title_text.text = {{zvxpp::testing::kAny, Utf16(u"Hi")}};
  pm.window.title_text.font_name = {{zvxpp::testing::kAny, Utf16(u"Arial")}};
  config.pm_nodes = {pm};
  config.hd.emplace();
  zvxpp::testing::HdNodeFixture hd;
  hd.pos = 3;
  hd.round = 1;
  hd.num = 1;
  hd.needs = {CleanNeed()};
  config.hd->nodes = {hd};
  return config;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace upt::testing
