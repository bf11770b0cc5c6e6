/*
 * Reads the configuration file a command names and decides from its bytes alone whether it is a
 * binary popconfig.upt or a configuration JSON. LoadConfig reads the file, classifies it with
 * DetectInput, then either decodes the binary or builds a Document from the JSON, refusing a kind
 * the options exclude. For a runnable JSON it also refuses values beyond their limits and writes
 * the encoded document into a fresh temporary folder. The returned ConfigInput owns that folder
 * and removes it when destroyed; a move hands the folder on, so only one object removes it.
 */
#include "upt_input.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "upt_bytes.h"

namespace upt {

namespace fs = std::filesystem;

namespace {

// Both header tests need at least this many bytes, and the check reads up to byte 15, so this
// length test also keeps those reads inside the buffer.
constexpr size_t kHeaderSize = 20;

uint32_t Load(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// The first four bytes, little-endian, must equal the file's length: a 300-byte file needs 2C 01
// 00 00 there.
bool SizeHolds(std::span<const uint8_t> bytes) {
  return bytes.size() >= kHeaderSize && Load(bytes, 0, 4) == bytes.size();
}

// The three bytes at 13 must equal the sum of the two-byte values at 6 and 10, all little-endian;
// this does not involve the file's length, so a binary of the wrong length can still pass.
bool CheckHolds(std::span<const uint8_t> bytes) {
  return bytes.size() >= kHeaderSize && Load(bytes, 13, 3) == Load(bytes, 6, 2) + Load(bytes, 10, 2);
}

// Only the first non-blank byte counts; an empty or all-blank input is not JSON.
bool LooksLikeJson(std::span<const uint8_t> bytes) {
  for (uint8_t b : WithoutBom(bytes)) {
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
    return b == '{';
  }
  return false;
}

// The JSON library's message without its "[json.exception...] " prefix.
std::string JsonMessage(const std::exception& e) {
  std::string message = e.what();
  if (message.starts_with("[json.exception")) {
    const size_t end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

std::optional<fs::path> MakeTempFolder(std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "cannot find the temporary folder: " + ec.message();
    return std::nullopt;
  }
  std::random_device random;
  // create_directory answers false for a name that already exists, so a taken name is skipped
  // rather than shared; after 100 tries the last error, if any, joins the message.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("upt-config-" + std::to_string(random()));
    if (fs::create_directory(candidate, ec)) return candidate;
  }
  error = "cannot create a folder under " + base.string() + (ec ? ": " + ec.message() : "");
  return std::nullopt;
}

}  // namespace

// The weaker check is tried only after the JSON test, so a JSON text whose bytes happen to satisfy
// it is still read as JSON.
InputKind DetectInput(std::span<const uint8_t> bytes) {
  if (SizeHolds(bytes)) return InputKind::kBinary;
  if (LooksLikeJson(bytes)) return InputKind::kJson;
  if (CheckHolds(bytes)) return InputKind::kBinary;
  return InputKind::kNeither;
}

ConfigInput::ConfigInput(ConfigInput&& other) noexcept
    : kind(other.kind),
      doc(std::move(other.doc)),
      limits(std::move(other.limits)),
      path_(std::move(other.path_)),
      temp_dir_(std::move(other.temp_dir_)) {
  // The source is left with nothing to remove, so the folder lives as long as this object.
  other.temp_dir_.clear();
}

ConfigInput& ConfigInput::operator=(ConfigInput&& other) noexcept {
  if (this == &other) return *this;
  // This object's own folder goes before it takes the other's.
  RemoveTemp();
  kind = other.kind;
  doc = std::move(other.doc);
  limits = std::move(other.limits);
  path_ = std::move(other.path_);
  temp_dir_ = std::move(other.temp_dir_);
  other.temp_dir_.clear();
  return *this;
}

ConfigInput::~ConfigInput() { RemoveTemp(); }

void ConfigInput::RemoveTemp() {
  if (temp_dir_.empty()) return;
  std::error_code ignored;
  // Removal errors are ignored, so a destructor never fails over a folder left behind.
  fs::remove_all(temp_dir_, ignored);
  temp_dir_.clear();
}

std::optional<ConfigInput> LoadConfig(const std::string& file, const LoadOptions& options, std::string& error) {
  zvxpp::FileBuffer buffer = ReadFileBuffer(file, error);
  if (!buffer) {
    error = "cannot read: " + error;
    return std::nullopt;
  }
  ConfigInput input;
  // Until a JSON is encoded, path() names the input file itself.
  input.path_ = file;
  input.kind = DetectInput(*buffer);
  if (input.kind == InputKind::kNeither) {
    error = kNeitherKind;
    return std::nullopt;
  }
  if (input.kind == InputKind::kBinary) {
    if (!options.binary) {
      error = "a popconfig.upt, where configuration JSON is expected";
      return std::nullopt;
    }
    // A damaged binary still decodes; only a runnable load refuses it, naming the offset where the
    // damage lies.
    input.doc = ReadDocument(std::move(buffer));
    if (options.runnable && input.doc.damage) {
      error = "offset " + std::to_string(input.doc.damage->offset) + ": " + input.doc.damage->problem;
      return std::nullopt;
    }
    return input;
  }
  if (!options.json) {
    error = "configuration JSON, where a popconfig.upt is expected (build makes one from it)";
    return std::nullopt;
  }
  const std::span<const uint8_t> text = WithoutBom(*buffer);
  try {
    input.doc = DocumentFromJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                 fs::path(file).parent_path(), input.limits);
  } catch (const JsonSyntaxError& e) {
    error = "JSON syntax error: " + JsonMessage(e);
    return std::nullopt;
  } catch (const JsonError& e) {
    error = e.what();
    return std::nullopt;
  }
  if (!options.runnable) return input;
  // Limit issues are collected rather than thrown while parsing; a runnable load refuses the first
  // one, given by its JSON path.
  if (!input.limits.empty()) {
    error = input.limits.front().path + ": " + input.limits.front().problem;
    return std::nullopt;
  }
  std::optional<fs::path> folder = MakeTempFolder(error);
  if (!folder) return std::nullopt;
  // The folder is recorded before the write, so a failed write still has it removed when the input
  // is destroyed.
  input.temp_dir_ = *folder;
  input.path_ = *folder / "popconfig.upt";
  if (!WriteFileAtomically(input.path_, EncodeDocument(input.doc), error)) {
    error = input.path_.string() + ": " + error;
    return std::nullopt;
  }
  return input;
}

std::optional<ConfigInput> LoadRunnableConfig(const std::string& file) {
  std::string error;
  LoadOptions options;
  options.runnable = true;
  std::optional<ConfigInput> input = LoadConfig(file, options, error);
  if (!input) std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
  return input;
}

}  // namespace upt
