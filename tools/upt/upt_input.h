// The configuration a command is given: a popconfig.upt or a configuration
// JSON, told apart by content, never by the file's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "upt_codec.h"
#include "upt_json.h"

namespace upt {

enum class InputKind { kBinary, kJson, kNeither };

// The one line for a file that is neither kind.
inline constexpr char kNeitherKind[] = "not a popconfig.upt or configuration JSON";

// A binary when the header's size field states the file's size or its
// check holds (so a damaged file still reads as one); JSON when the first
// character after an optional UTF-8 byte-order mark and blanks is "{".
InputKind DetectInput(std::span<const uint8_t> bytes);

struct LoadOptions {
  bool binary = true;  // a popconfig.upt is accepted
  bool json = true;    // a configuration JSON is accepted
  // For running the library on it: a damaged binary or a JSON value beyond
  // its field's limit is refused, and a JSON is encoded to a temporary
  // popconfig.upt that path() names.
  bool runnable = false;
};

// A configuration read by LoadConfig. Removes its temporary file, if any,
// when destroyed.
class ConfigInput {
 public:
  ConfigInput() = default;
  ConfigInput(ConfigInput&& other) noexcept;
  ConfigInput& operator=(ConfigInput&& other) noexcept;
  ~ConfigInput();

  // A popconfig.upt the library can load: the input itself, or (a runnable
  // JSON input) its encoding in a temporary folder.
  const std::filesystem::path& path() const { return path_; }

  InputKind kind = InputKind::kBinary;
  Document doc;
  std::vector<LimitIssue> limits;  // JSON values beyond their fields' limits

 private:
  void RemoveTemp();

  friend std::optional<ConfigInput> LoadConfig(const std::string&, const LoadOptions&, std::string&);
  std::filesystem::path path_;
  std::filesystem::path temp_dir_;  // empty: nothing to remove
};

// Reads `file` as `options` allow. None on failure, with `error` set to
// the problem (without the file's name) in one line.
std::optional<ConfigInput> LoadConfig(const std::string& file, const LoadOptions& options, std::string& error);

// LoadConfig for the commands that run the library on a configuration
// (explain, preview): on failure prints "<file>: <problem>" to stderr.
std::optional<ConfigInput> LoadRunnableConfig(const std::string& file);

}  // namespace upt
