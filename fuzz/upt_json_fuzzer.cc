// Reads arbitrary text as configuration JSON, as upt build and lint do.
// Bad JSON must end in the one error the reader throws; JSON that builds
// without values beyond their fields must give a file that reads back
// without damage. Image "file" members name no readable folder: the base
// folder does not exist.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "upt_codec.h"
#include "upt_json.h"
#include "upt_lint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<upt::LimitIssue> limits;
  upt::Document doc;
  try {
    doc = upt::DocumentFromJson(text, std::filesystem::path("/nonexistent-upt-fuzz-base"), limits);
  } catch (const upt::JsonSyntaxError&) {
    return 0;
  } catch (const upt::JsonError&) {
    return 0;
  }
  upt::Lint(doc, 46000, limits);
  if (!limits.empty()) return 0;
  const upt::Bytes bytes = upt::EncodeDocument(doc);
  const upt::Document again = upt::ReadDocument(bytes);
  if (again.damage) std::abort();
  return 0;
}
