// A host of the PM family for host-level tests: writes a configuration built
// from a fixture description in the test's folder and reads result lists
// through the C ABI only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace zvxpp_host_test {

using zvxpp::testing::PmNodeFixture;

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

class PmHostTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    SetNumber(u"nLicense", 1);
  }

  // "marks.ini path;section;key", as mark and condition entries name a value.
  std::vector<uint8_t> MarkEntry(const std::string& section, const std::string& key) const {
    return Utf8Bytes(MarkFile().string() + ";" + section + ";" + key);
  }

  // Writes `config` and loads it with the current description.
  bool Load(const ConfigFixture& config) {
    WriteConfig(config, ConfigPath());
    return Reload();
  }
  bool Reload() { return pm_->PM_LoadConfig(ConfigPath().generic_u16string().c_str(), description_) != 0; }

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
};

}  // namespace zvxpp_host_test
