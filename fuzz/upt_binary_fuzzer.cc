// Reads arbitrary bytes the way upt reads a file a customer sent: told
// apart from JSON by content, parsed with the library's parser, checked for
// damage, linted, dumped as JSON (the text the dump writes; the tree the
// preview's index reads comes from the same writer and costs many times as
// much for the inflated reads of damaged inputs). A file read without
// damage must come back byte for byte when its dump is built again. Nothing touches the file system:
// images stay inside the JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "upt_codec.h"
#include "upt_input.h"
#include "upt_json.h"
#include "upt_lint.h"

namespace {

constexpr int64_t kToday = 46000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (upt::DetectInput(bytes) != upt::InputKind::kBinary) return 0;
  upt::Document doc = upt::ReadDocument(bytes);
  upt::Lint(doc, kToday);
  const upt::DumpOptions options;
  std::string text;
  try {
    upt::AppendDocumentJson(doc, options, text);
  } catch (const std::exception&) {
    return 0;  // a text the JSON library cannot write (checked by the dump tests)
  }
  if (doc.damage) return 0;
  std::vector<upt::LimitIssue> limits;
  upt::Document built = upt::DocumentFromJson(text, {}, limits);
  if (!limits.empty()) std::abort();  // what was read fits its fields
  const upt::Bytes again = upt::EncodeDocument(built);
  if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) std::abort();
  return 0;
}
