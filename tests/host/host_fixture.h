// What the host tests of both families share: the library loaded the way a
// host loads it, a folder of the test's own for its configuration and mark
// file, the host description, and the lines of lists read through the C ABI.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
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

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // Unloads both families and the library, and removes the test's folder.
  void TearDown() override;

  // Loads the library afresh, as a new host run does.
  void Open();
  void Close();
  // Ends this host run (both families unloaded, the library too) and starts
  // the next one on the same files, with a copy of the host description.
  void Restart();

  // The library's log, beside it.
  static fs::path LogPath();
  // The configuration in this test's folder.
  fs::path ConfigPath() const { return work_ / "popconfig.upt"; }
  // The mark file in this test's folder.
  fs::path MarkFile() const { return work_ / "marks.ini"; }
  // Writes the bytes of `config` at `path`.
  static void WriteConfig(const ConfigFixture& config, const fs::path& path);

  // Host description members.
  void SetNumber(std::u16string_view name, int32_t value);
  // Text members travel as addresses; the texts live as long as the test.
  void SetText(std::u16string_view name, std::u16string text);

  // The lines of a list, in order.
  std::vector<std::u16string> LinesOf(const ZvxList* list) const;

  // This test's folder, named after it, so that no two tests share files.
  fs::path work_;
  std::unique_ptr<zvxpp_host::Library> library_;
  std::unique_ptr<zvxpp_host::Api> api_;
  std::unique_ptr<zvxpp_host::PmApi> pm_;
  std::unique_ptr<zvxpp_host::HdApi> hd_;
  ZvxList* description_ = nullptr;
  std::vector<std::unique_ptr<std::u16string>> texts_;
};

}  // namespace zvxpp_host_test
