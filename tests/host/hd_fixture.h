// What the HD host tests share beside the host fixture: the test images,
// needs that record marks, and list lines turned into comparable text
// (addresses resolved to what they point at).
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.h"

namespace zvxpp_host_test {

using zvxpp::testing::HdNodeFixture;
using zvxpp::testing::HdSectionFixture;

// Three images of different sizes; list lines name them "image0" to "image2".
inline std::vector<ImageFixture> TestImages() {
  return {{0, {0x89, 'P', 'N', 'G', 0}, std::string(32, 'a'), u"a.png"},
          {1, {1, 2, 3, 4, 5, 6, 7}, std::string(32, 'b'), u"b.png"},
          {2, {9, 8, 7}, std::string(32, 'c'), u"c.png"}};
}

// A need that admits the default host (licence kind 1) while the slot's
// "Clicked" mark is absent, and records show, click and close marks in
// `marks` under section "HD<position>" ("*" becomes the product word).
inline NeedFixture MarkedNeed(const std::string& marks, int position) {
  const std::string place = marks + ";HD" + std::to_string(position) + ";";
  NeedFixture need;
  need.lists[0] = {{0, Utf8Bytes(place + "*Clicked")}};  // must be absent
  need.lists[3] = {{0, Utf8Bytes(place + "*Shown")}};
  need.lists[5] = {{0, Utf8Bytes(place + "*Clicked")}};
  need.lists[6] = {{1, Utf8Bytes(place + "*Clicked")}, {1, Utf8Bytes(place + "*Shown")}};
  need.lists[7] = {{0, Utf8Bytes(place + "*Closed")}};
  return need;
}

inline HdNodeFixture Node(uint8_t pos, uint8_t round, uint8_t num, std::vector<NeedFixture> needs) {
  HdNodeFixture node;
  node.pos = pos;
  node.round = round;
  node.num = num;
  node.needs = std::move(needs);
  return node;
}

class HdHostTest : public HostFixture {
 protected:
  // Ends this host run and starts the next one on the same files.
  void NextRun() {
    Restart();
    ASSERT_EQ(api_->HD_LoadConfig(ConfigPath().u16string().c_str(), description_), 1);
  }

  // The mark file of this test, in the form the configuration names it.
  std::string Marks() const { return MarkFile().string(); }

  // Writes `config` (with the test images unless it has its own) and loads it.
  void Load(ConfigFixture config) {
    if (config.images.empty()) config.images = TestImages();
    images_ = config.images;
    WriteConfig(config, ConfigPath());
    ASSERT_EQ(api_->HD_LoadConfig(ConfigPath().u16string().c_str(), description_), 1);
  }
  void Load(std::vector<HdNodeFixture> nodes) {
    ConfigFixture config;
    config.hd = HdSectionFixture{};
    config.hd->nodes = std::move(nodes);
    Load(std::move(config));
  }

  // The lines of a result list as "name=value"; an "img_" value becomes the
  // image it points at ("image1", or "unknown"), "szFontName" the text it
  // points at in quotes. Frees the list.
  std::vector<std::string> ReadLines(ZvxList*& list) {
    std::vector<std::string> lines;
    std::string last_len = "0";
    for (const std::u16string& entry : LinesOf(list)) {
      const std::string line = zvxpp_host::Narrow(entry.c_str());
      const size_t eq = line.find('=');
      const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
      if (name.rfind("len_", 0) == 0) last_len = value;
      if (name.rfind("img_", 0) == 0) {
        lines.push_back(name + "=" + ImageAt(std::stoll(value), std::stol(last_len)));
      } else if (name == "szFontName") {
        const auto* text = reinterpret_cast<const char16_t*>(static_cast<intptr_t>(std::stoll(value)));
        lines.push_back(name + "=\"" + zvxpp_host::Narrow(text) + "\"");
      } else {
        lines.push_back(line);
      }
    }
    api_->HD_FreeList(&list);
    EXPECT_EQ(list, nullptr);
    return lines;
  }

  std::string Text(const ZvxChar* text) { return zvxpp_host::Narrow(text); }

  std::vector<ImageFixture> images_;

 private:
  std::string ImageAt(long long address, long length) const {
    if (address == 0) return "0";
    const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
    for (size_t i = 0; i < images_.size(); ++i) {
      const auto& data = images_[i].data;
      if (static_cast<long>(data.size()) == length && std::memcmp(bytes, data.data(), data.size()) == 0) {
        return "image" + std::to_string(i);
      }
    }
    return "unknown";
  }
};

}  // namespace zvxpp_host_test
