// What the HD host tests share: a configuration written from the documented
// layout, the library loaded like a host loads it, and list lines turned
// into comparable text (addresses resolved to what they point at).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_loader.h"
#include "support/config_builder.h"
#include "support/host_support.h"

namespace zvxpp_hd_test {

namespace fs = std::filesystem;
using zvxpp::testing::BlockListFixture;
using zvxpp::testing::ConfigFixture;
using zvxpp::testing::HdNodeFixture;
using zvxpp::testing::HdSectionFixture;
using zvxpp::testing::ImageFixture;
using zvxpp::testing::NeedFixture;
using zvxpp::testing::TextBlockFixture;

using zvxpp::testing::kAny;
using zvxpp::testing::Key;

inline std::vector<uint8_t> Utf16(std::u16string_view text) {
  return zvxpp::testing::ByteBuilder().Utf16(text).bytes();
}
inline std::vector<uint8_t> Utf8(std::string_view text) { return zvxpp::testing::ByteBuilder().Utf8(text).bytes(); }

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
  need.lists[0] = {{0, Utf8(place + "*Clicked")}};  // must be absent
  need.lists[3] = {{0, Utf8(place + "*Shown")}};
  need.lists[5] = {{0, Utf8(place + "*Clicked")}};
  need.lists[6] = {{1, Utf8(place + "*Clicked")}, {1, Utf8(place + "*Shown")}};
  need.lists[7] = {{0, Utf8(place + "*Closed")}};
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

class HdHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(work_);
    fs::create_directories(work_);
    Open();
    description_ = api_->NVL_Create();
  }
  void TearDown() override {
    if (api_) {
      api_->NVL_Free(description_);
      api_->HD_UnLoad();
    }
    Close();
    fs::remove_all(work_);
  }

  // Loads the library afresh, as a new host run does.
  void Open() {
    library_ = std::make_unique<zvxpp_host::Library>(zvxpp_host::ExecutableFolder() + zvxpp_host::LibraryFileName());
    api_ = std::make_unique<zvxpp_host::Api>(*library_);
    hd_ = std::make_unique<zvxpp_host::HdApi>(*library_);
  }
  void Close() {
    hd_.reset();
    api_.reset();
    library_.reset();
  }
  // Ends this host run and starts the next one on the same files.
  void NextRun() {
    api_->HD_UnLoad();
    ZvxList* kept = description_;
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < api_->NVL_Count(kept); ++i) lines.emplace_back(api_->NVL_Get(kept, i));
    api_->NVL_Free(kept);
    Close();
    Open();
    description_ = api_->NVL_Create();
    for (const auto& line : lines) api_->NVL_Add(description_, line.c_str());
    ASSERT_EQ(api_->HD_LoadConfig(config_path_.c_str(), description_), 1);
  }

  // The mark file of this test, in the form the configuration names it.
  std::string Marks() const { return (work_ / "marks.ini").string(); }

  // Writes `config` (with the test images unless it has its own) and loads it.
  void Load(ConfigFixture config) {
    if (config.images.empty()) config.images = TestImages();
    images_ = config.images;
    const std::vector<uint8_t> bytes = zvxpp::testing::BuildWholeConfig(config);
    const fs::path path = work_ / "popconfig.upt";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    config_path_ = path.u16string();
    ASSERT_EQ(api_->HD_LoadConfig(config_path_.c_str(), description_), 1);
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
    for (int32_t i = 0; i < api_->NVL_Count(list); ++i) {
      const std::string line = zvxpp_host::Narrow(api_->NVL_Get(list, i));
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

  fs::path work_ = fs::path(zvxpp_host::ExecutableFolder()) / "hd_host_test";
  std::u16string config_path_;
  std::vector<ImageFixture> images_;
  std::unique_ptr<zvxpp_host::Library> library_;
  std::unique_ptr<zvxpp_host::Api> api_;
  std::unique_ptr<zvxpp_host::HdApi> hd_;
  ZvxList* description_ = nullptr;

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

}  // namespace zvxpp_hd_test
