/*
 * Gives each host test a freshly loaded library, an empty folder of its own, and a host
 * description list that the tests fill and pass to the load calls. SetUp builds the folder and
 * calls Open, which creates the library object and then the three API tables from it. Close
 * releases them in reverse order. Restart carries the description's lines across a Close and Open.
 * TearDown unloads through api_ only while it still exists, because a test may already have reset
 * it.
 */
#include "host_fixture.h"

#include <fstream>
#include <system_error>
#include <utility>

namespace zvxpp_host_test {

void HostFixture::SetUp() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  work_ = fs::path(zvxpp_host::ExecutableFolder()) /
          ("host_" + std::string(test->test_suite_name()) + "_" + std::string(test->name()));
  // Clears whatever an earlier run of the same test left behind, so each run starts from an empty
  // folder.
  fs::remove_all(work_);
  fs::create_directories(work_);
  Open();
  description_ = api_->NVL_Create();
}

void HostFixture::TearDown() {
  if (api_) {
    api_->NVL_Free(description_);
    api_->PM_UnLoad();
    api_->HD_UnLoad();
  }
  Close();
  // The error code keeps a failed removal from throwing out of teardown.
  std::error_code ignored;
  fs::remove_all(work_, ignored);
}

void HostFixture::Open() {
  library_ = std::make_unique<zvxpp_host::Library>(zvxpp_host::ExecutableFolder() + zvxpp_host::LibraryFileName());
  api_ = std::make_unique<zvxpp_host::Api>(*library_);
  pm_ = std::make_unique<zvxpp_host::PmApi>(*library_);
  hd_ = std::make_unique<zvxpp_host::HdApi>(*library_);
}

void HostFixture::Close() {
  // The three tables are released before library_, since Open built all of them from it.
  pm_.reset();
  hd_.reset();
  api_.reset();
  library_.reset();
}

void HostFixture::Restart() {
  api_->PM_UnLoad();
  api_->HD_UnLoad();
  // The lines are copied out first, because NVL_Free and Close destroy the list and the library it
  // came from.
  const std::vector<std::u16string> lines = LinesOf(description_);
  api_->NVL_Free(description_);
  Close();
  Open();
  description_ = api_->NVL_Create();
  for (const auto& line : lines) api_->NVL_Add(description_, line.c_str());
}

fs::path HostFixture::LogPath() { return fs::path(zvxpp_host::ExecutableFolder()) / zvxpp_host::LogFileName(); }

void HostFixture::WriteConfig(const ConfigFixture& config, const fs::path& path) {
  const std::vector<uint8_t> bytes = zvxpp::testing::BuildWholeConfig(config);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void HostFixture::SetNumber(std::u16string_view name, int32_t value) {
  api_->NVL_SetValue(description_, std::u16string(name).c_str(), zvxpp_host::U16(std::to_string(value)).c_str());
}

void HostFixture::SetText(std::u16string_view name, std::u16string text) {
  // Each text is held on the heap for the test's lifetime, so the address handed to the library
  // stays valid even when texts_ reallocates.
  texts_.push_back(std::make_unique<std::u16string>(std::move(text)));
  api_->NVL_SetValue(description_, std::u16string(name).c_str(), zvxpp_host::AddressOf(*texts_.back()).c_str());
}

std::vector<std::u16string> HostFixture::LinesOf(const ZvxList* list) const {
  std::vector<std::u16string> lines;
  for (int32_t i = 0; i < api_->NVL_Count(list); ++i) lines.emplace_back(api_->NVL_Get(list, i));
  return lines;
}

}  // namespace zvxpp_host_test
