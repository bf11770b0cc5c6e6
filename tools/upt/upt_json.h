// The configuration as JSON and back. The layout of the JSON is documented
// in README.md; every byte of the file has a place in it, so building the
// JSON that dump wrote reproduces the file.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "upt_codec.h"
#include "upt_json_tree.h"

namespace upt {

using nlohmann::ordered_json;

// Version of the JSON layout written by dump; build reads this version.
inline constexpr int kJsonLayoutVersion = 1;

// Bad JSON input: the message names the JSON path and the problem.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that JSON can hold but the file cannot store: a list with more
// entries than its count field counts, a text longer than its length field.
struct LimitIssue {
  std::string path;
  std::string problem;
};

struct DumpOptions {
  // Where image files go; none: the image bytes are kept in the JSON.
  std::optional<std::filesystem::path> images_dir;
  // The folder of the JSON file: image paths in it are relative to it.
  std::filesystem::path json_dir;
};

// The document as JSON. Writes the images when `images_dir` is set; throws
// std::runtime_error when an image cannot be written.
ordered_json DocumentToJson(Document& doc, const DumpOptions& options);
// The same as text, as AppendJson would write it, without building the
// tree: handed to `sink` in pieces, in order. Also throws
// nlohmann::json::type_error when a path (the only text not checked
// before) is not valid UTF-8; pieces handed on before stay handed on.
void WriteDocumentJson(Document& doc, const DumpOptions& options, const std::function<void(std::string_view)>& sink);
// The same, appended to `text`.
void AppendDocumentJson(Document& doc, const DumpOptions& options, std::string& text);

// Appends `value` to `out` exactly as value.dump(2) would write it (same
// escapes, same layout, same errors on invalid UTF-8), without the
// byte-by-byte escaping of long texts such as base64 image data.
void AppendJson(const ordered_json& value, std::string& out);

// The document a JSON text describes (read as plain JSON: member order
// does not matter; of repeated members the last counts). Image files named
// in it are read relative to `base_dir`. Throws JsonSyntaxError on malformed
// text and JsonError on bad content; values beyond their field's limits are
// collected in `limits` instead.
Document DocumentFromJson(std::string_view text, const std::filesystem::path& base_dir,
                          std::vector<LimitIssue>& limits);

// Names of codes as the JSON shows them beside the numbers.
std::string LanguageName(uint32_t index);  // "en" ... "ar", else the number
std::string LicenceName(uint32_t code);    // the labels of the codes 0 to 17
// A composed flag as "lang/licence/user" or "lang/licence/user/selector",
// "*" standing for 255.
std::string KeyText(uint32_t flag, int parts);

}  // namespace upt
