// A fresh folder removed with everything in it at destruction.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zvxpp::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` inside the folder, as a library path.
  std::u16string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::u16string ToLibraryPath(const std::filesystem::path& path);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace zvxpp::testing
