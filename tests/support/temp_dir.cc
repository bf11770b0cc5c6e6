/*
 * Gives each test a new folder under the system temporary directory and deletes the folder with
 * everything in it when the TempDir is destroyed. File turns a name inside the folder into the
 * UTF-16 generic-form path the library takes. The two helpers read or replace a whole file's bytes
 * in binary mode.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

#include "base/utf.h"

namespace zvxpp::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device random;
  // A random number alone could repeat within a run, so the process-wide atomic counter keeps two
  // folders made by the same process from sharing a name.
  path_ = std::filesystem::temp_directory_path() /
          ("zvxpp_test_" + std::to_string(random()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Failures are reported into the error_code instead of being thrown, and are then ignored.
  std::filesystem::remove_all(path_, ignored);
}

std::u16string TempDir::File(const std::string& name) const { return ToLibraryPath(path_ / name); }

std::u16string ToLibraryPath(const std::filesystem::path& path) { return path.generic_u16string(); }

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zvxpp::testing
