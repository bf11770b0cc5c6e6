// A host of the PM family for host-level tests: loads the library, writes a
// configuration built from a fixture description beside the test program and
// reads result lists through the C ABI only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host_loader.h"
#include "pm_api.h"
#include "support/config_builder.h"
#include "support/host_support.h"

namespace zvxpp_host_test {

namespace fs = std::filesystem;
using zvxpp::testing::BlockListFixture;
using zvxpp::testing::ConfigFixture;
using zvxpp::testing::ImageFixture;
using zvxpp::testing::NeedFixture;
using zvxpp::testing::PmNodeFixture;
using zvxpp::testing::TextBlockFixture;

using zvxpp::testing::kAny;
using zvxpp::testing::Key;

inline std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }
inline std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  return zvxpp::testing::ByteBuilder().Utf16(text).bytes();
}
inline std::vector<uint8_t> Utf8Bytes(std::string_view text) {
  return zvxpp::testing::ByteBuilder().Utf8(text).bytes();
}

// A store of `count` small images; image i holds the bytes i+1 repeated i+1 times.
inline std::vector<ImageFixture> SmallImages(int count) {
  std::vector<ImageFixture> images;
  for (int i = 0; i < count; ++i) {
    images.push_back({0, std::vector<uint8_t>(static_cast<size_t>(i + 1), static_cast<uint8_t>(i + 1)),
                      std::string(32, static_cast<char>('a' + i)), u"image.png"});
  }
  return images;
}

// A PM node at (4, round, num) whose single need admits every host with
// licence kind 1, 5 or 6.
inline PmNodeFixture OpenNode(uint8_t round, uint8_t num) {
  PmNodeFixture node;
  node.pos = 4;
  node.round = round;
  node.num = num;
  node.needs = {NeedFixture{}};
  return node;
}

class PmHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = std::make_unique<zvxpp_host::Library>(zvxpp_host::ExecutableFolder() + zvxpp_host::LibraryFileName());
    api_ = std::make_unique<zvxpp_host::Api>(*library_);
    pm_ = std::make_unique<zvxpp_host::PmApi>(*library_);
    description_ = api_->NVL_Create();
    SetNumber(u"nLicense", 1);
  }
  void TearDown() override {
    if (pm_) pm_->PM_UnLoad();
    if (api_) api_->NVL_Free(description_);
    pm_.reset();
    api_.reset();
    library_.reset();
    std::error_code ignored;
    fs::remove(ConfigPath(), ignored);
    fs::remove_all(MarkFolder(), ignored);
  }

  // Per-test names, so the two runs of the suite and tests never share files.
  static std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  static fs::path ConfigPath() { return fs::path(zvxpp_host::ExecutableFolder()) / ("pm_" + TestName() + ".upt"); }
  static fs::path MarkFolder() { return fs::path(zvxpp_host::ExecutableFolder()) / ("pm_marks_" + TestName()); }
  static fs::path MarkFile() { return MarkFolder() / "marks.ini"; }
  // "marks.ini path;section;key", as mark and condition entries name a value.
  static std::vector<uint8_t> MarkEntry(const std::string& section, const std::string& key) {
    return Utf8Bytes(MarkFile().string() + ";" + section + ";" + key);
  }

  void SetNumber(std::u16string_view name, int32_t value) {
    api_->NVL_SetValue(description_, std::u16string(name).c_str(), zvxpp_host::U16(std::to_string(value)).c_str());
  }
  // Text members travel as addresses; the texts live as long as the test.
  void SetText(std::u16string_view name, std::u16string text) {
    texts_.push_back(std::make_unique<std::u16string>(std::move(text)));
    api_->NVL_SetValue(description_, std::u16string(name).c_str(), zvxpp_host::AddressOf(*texts_.back()).c_str());
  }

  // Writes `config` and loads it with the current description.
  bool Load(const ConfigFixture& config) {
    const std::vector<uint8_t> bytes = zvxpp::testing::BuildWholeConfig(config);
    std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Reload();
  }
  bool Reload() { return pm_->PM_LoadConfig(ConfigPath().generic_u16string().c_str(), description_) != 0; }

  std::vector<std::u16string> Lines(const ZvxList* list) const {
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < api_->NVL_Count(list); ++i) lines.emplace_back(api_->NVL_Get(list, i));
    return lines;
  }
  std::u16string Value(const ZvxList* list, std::u16string_view name) const {
    return api_->NVL_Value(list, std::u16string(name).c_str());
  }
  int64_t Number(const ZvxList* list, std::u16string_view name) const {
    return std::stoll(zvxpp_host::Narrow(Value(list, name).c_str()));
  }
  // The bytes at the address of line `address`, `count` of them.
  std::vector<uint8_t> BytesAt(const ZvxList* list, std::u16string_view address, int64_t count) const {
    const auto* at = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(Number(list, address)));
    return at == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(at, at + count);
  }
  std::u16string TextAt(const ZvxList* list, std::u16string_view address) const {
    const auto* at = reinterpret_cast<const char16_t*>(static_cast<intptr_t>(Number(list, address)));
    return at == nullptr ? std::u16string() : std::u16string(at);
  }
  static std::u16string Str(const ZvxChar* text) { return text == nullptr ? u"<null>" : std::u16string(text); }

  std::unique_ptr<zvxpp_host::Library> library_;
  std::unique_ptr<zvxpp_host::Api> api_;
  std::unique_ptr<zvxpp_host::PmApi> pm_;
  ZvxList* description_ = nullptr;
  std::vector<std::unique_ptr<std::u16string>> texts_;
};

}  // namespace zvxpp_host_test
