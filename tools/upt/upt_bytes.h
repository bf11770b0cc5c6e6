// Small byte and file helpers of the authoring tool.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/block_bytes.h"

namespace upt {

using Bytes = std::vector<uint8_t>;

// Lower-case hexadecimal, two digits per byte.
std::string ToHex(std::span<const uint8_t> bytes);
// None unless `text` is an even number of hexadecimal digits.
std::optional<Bytes> FromHex(std::string_view text);

// `bytes` without a leading UTF-8 byte-order mark.
std::span<const uint8_t> WithoutBom(std::span<const uint8_t> bytes);
std::string_view WithoutBom(std::string_view text);

// A path from UTF-8 text (JSON members, image names), and back: the same
// characters on every system, whatever the system's code page.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);  // "/" between parts

// Standard base64 with padding.
std::string ToBase64(std::span<const uint8_t> bytes);
// None unless `text` is well-formed padded base64.
std::optional<Bytes> FromBase64(std::string_view text);

// A day number (days since 1899-12-30) as "YYYY-MM-DD"; none outside the
// years 1 to 9999.
std::optional<std::string> DayToIso(int64_t day);
// "YYYY-MM-DD" to a day number; none when malformed or not a real date.
std::optional<int64_t> IsoToDay(std::string_view text);
// Today's local day number.
int64_t Today();

// The whole file; none when it cannot be read. `error` receives the reason.
std::optional<Bytes> ReadFile(const std::filesystem::path& path, std::string& error);
// The same into `bytes`, reusing its room; false with `error` set (and
// `bytes` unspecified) when the file cannot be read.
bool ReadFileInto(const std::filesystem::path& path, Bytes& bytes, std::string& error);
// The whole file as a buffer a configuration can be parsed from in place,
// mapped into memory where the system can (see ExitOnMappedReadFault);
// null (with `error` set) when it cannot be read.
zvxpp::FileBuffer ReadFileBuffer(const std::filesystem::path& path, std::string& error);

// A file written in pieces to a new file beside `target` and renamed over
// `target` by Commit, so readers see the old file or the whole new one.
// Without a successful Commit no temporary file is left behind.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Each step answers false with `error` set when it fails; later steps
  // then fail too.
  bool Open(std::string& error);
  bool Write(std::span<const uint8_t> bytes, std::string& error);
  bool Write(std::string_view text, std::string& error) {
    return Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
  }
  bool Commit(std::string& error);

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::ofstream file_;
};

// Writes `bytes` to a new file beside `target` and renames it over `target`,
// so readers see the old file or the whole new one. False with `error` set
// when any step fails; no temporary file is left behind.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes, std::string& error);
// True when `path` is a regular file holding exactly `bytes`. The sizes are
// compared first; the file is then read in pieces into `scratch`, which is
// kept between calls.
bool FileHolds(const std::filesystem::path& path, std::span<const uint8_t> bytes, Bytes& scratch);
inline bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text, std::string& error) {
  return WriteFileAtomically(
      target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

}  // namespace upt
