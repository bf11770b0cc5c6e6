/*
 * Provides the upt tool's byte and text helpers: hex and base64 codecs, UTF-8 BOM stripping,
 * conversion between paths and UTF-8, conversion between day numbers and ISO dates, whole-file
 * reads, file comparison and atomic file replacement. Both readers share one template: it checks
 * for a regular file, sizes the buffer from the file size, and fails if the read comes up short or
 * the file has more bytes. AtomicFile writes to a uniquely named temp file beside the target and
 * renames it over the target on Commit. The expected order is Open, then any number of Write
 * calls, then Commit. Any failure, or destruction before Commit, removes the temp file.
 */
#include "upt_bytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/date_time.h"
#include "platform/os/file_bytes.h"
#include "platform/os/os.h"

namespace upt {

namespace fs = std::filesystem;

// Writes two lowercase digits per byte, high nibble first, so {0x1F, 0xA0} gives "1fa0" and an
// empty span gives "".
std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return text;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Accepts either case, so "1Fa0" gives {0x1F, 0xA0}. Odd length or any non-hex character gives
// nullopt, and empty text gives empty Bytes.
std::optional<Bytes> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    int high = HexValue(text[2 * i]);
    int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return bytes;
}

std::span<const uint8_t> WithoutBom(std::span<const uint8_t> bytes) {
  // Removes only one leading EF BB BF mark; marks later in the data stay.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return bytes.subspan(3);
  return bytes;
}

std::string_view WithoutBom(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text; }

std::filesystem::path PathFromUtf8(std::string_view text) {
  // The bytes are taken as char8_t, so the path is built from UTF-8 whatever the narrow encoding
  // is.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  // The generic form uses '/' separators on every platform.
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 digit, or -1.
constexpr std::array<int8_t, 256> kBase64Values = [] {
  std::array<int8_t, 256> values{};
  // Every character outside the 64-digit alphabet, '=' included, stays -1.
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(kBase64Digits[i])] = static_cast<int8_t>(i);
  return values;
}();

}  // namespace

std::string ToBase64(std::span<const uint8_t> bytes) {
  // Rounds up to whole 4-character groups, prefilled with '='. For example, 4 bytes give
  // 4*((4+2)/3) = 8 characters.
  std::string text(4 * ((bytes.size() + 2) / 3), '=');
  char* out = text.data();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, out += 4) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    out[0] = kBase64Digits[group >> 18];
    out[1] = kBase64Digits[(group >> 12) & 0x3F];
    out[2] = kBase64Digits[(group >> 6) & 0x3F];
    out[3] = kBase64Digits[group & 0x3F];
  }
  if (const size_t rest = bytes.size() - i; rest > 0) {  // the '=' padding is in place
    // The remaining 1 or 2 bytes are padded with zero bits. For example, the single byte 0xFF
    // gives group 0xFF0000, then digits 63 and 48, so "/w==".
    const uint32_t group = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    out[0] = kBase64Digits[group >> 18];
    out[1] = kBase64Digits[(group >> 12) & 0x3F];
    if (rest == 2) out[2] = kBase64Digits[(group >> 6) & 0x3F];
  }
  return text;
}

std::optional<Bytes> FromBase64(std::string_view text) {
  // Empty text passes this check and decodes to empty Bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  // At most two trailing '=' are counted, and only they are accepted; an '=' anywhere else looks
  // up -1 and fails.
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int value = kBase64Values[static_cast<uint8_t>(c)];
      // "=" only as the padding at the very end.
      if (c == '=' && last && k >= 4 - padding) value = 0;
      if (value < 0) return std::nullopt;
      group = group << 6 | static_cast<uint32_t>(value);
    }
    // Only the final group drops padded bytes. For "/w==", padding is 2, so 1 byte (0xFF) is taken
    // from group 0xFF0000.
    const size_t count = last ? 3 - padding : 3;
    for (size_t k = 0; k < count; ++k) bytes.push_back(static_cast<uint8_t>(group >> (16 - 8 * k)));
  }
  return bytes;
}

std::optional<std::string> DayToIso(int64_t day) {
  if (day < -693593 || day > 2958465) return std::nullopt;  // years 1 to 9999
  auto date = zvxpp::DecodeDateTime(static_cast<double>(day));
  if (!date) return std::nullopt;
  char text[16];
  // The year is zero-padded to four digits to keep the fixed YYYY-MM-DD shape.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return std::string(text);
}

std::optional<int64_t> IsoToDay(std::string_view text) {
  // Only exactly "YYYY-MM-DD" passes. Signs, spaces and extra characters fail here or in the digit
  // check.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      // -1 marks a non-digit; the digit checks cannot produce a negative value otherwise.
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  // Whether the month and day are real is left to TryEncodeDate.
  auto value = zvxpp::TryEncodeDate(year, month, day);
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

int64_t Today() {
  zvxpp::os::LocalDateTime now = zvxpp::os::Process().LocalNow();
  // Uses the local calendar date and gives 0 if encoding fails.
  return static_cast<int64_t>(zvxpp::TryEncodeDate(now.year, now.month, now.day).value_or(0));
}

namespace {

// Reads the whole file into `bytes` (a Bytes or an os::FileBytes), reusing
// its room; false with `error` set when the file cannot be read.
template <typename Buffer>
bool ReadWholeFileInto(const fs::path& path, Buffer& bytes, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    // The same error_code is reused, so this only picks a message.
    error = fs::exists(path, ec) ? "not a regular file" : "no such file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return false;
  }
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    error = "cannot read the file size";
    return false;
  }
  // Resizing keeps the buffer's existing room, which is why callers can pass a reused buffer.
  bytes.resize(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read, or any byte past the measured size, means the size went stale. An empty file
  // reads nothing and peeks EOF at once.
  if (!in || in.peek() != std::char_traits<char>::eof()) {
    error = "the file changed while it was read";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Bytes> ReadFile(const fs::path& path, std::string& error) {
  Bytes bytes;
  if (!ReadFileInto(path, bytes, error)) return std::nullopt;
  return bytes;
}

bool ReadFileInto(const fs::path& path, Bytes& bytes, std::string& error) {
  return ReadWholeFileInto(path, bytes, error);
}

namespace {

// `path` as the library's file calls take it; none when it has no UTF-16 form.
std::optional<std::u16string> LibraryPath(const fs::path& path) {
  // The UTF-16 conversion can throw when the path has no such form.
  try {
    return path.u16string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

zvxpp::FileBuffer ReadFileBuffer(const fs::path& path, std::string& error) {
  // Mapped when the library can reach the file; otherwise the read names what is wrong.
  std::error_code ec;
  // Mapping is tried only for a regular file with a UTF-16 path. If mapping fails, the plain read
  // runs and fills `error`; the result is nullptr only when that read fails.
  if (const std::optional<std::u16string> native = LibraryPath(path); native && fs::is_regular_file(path, ec)) {
    if (auto mapped = zvxpp::os::Files().MapWholeFile(*native)) {
      return std::make_shared<const zvxpp::os::FileBytes>(std::move(*mapped));
    }
  }
  zvxpp::os::FileBytes bytes;
  if (!ReadWholeFileInto(path, bytes, error)) return nullptr;
  return std::make_shared<const zvxpp::os::FileBytes>(std::move(bytes));
}

bool FileHolds(const fs::path& path, std::span<const uint8_t> bytes, Bytes& scratch) {
  std::error_code ec;
  // The error_code is checked after the size comparison, so a failed file_size call still returns
  // false.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream file;
  // Large pieces, read straight into the scratch buffer.
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(path, std::ios::binary);
  if (!file) return false;
  constexpr size_t kPiece = size_t{256} << 10;
  // Scratch only grows, so callers comparing many files pay for it once.
  if (scratch.size() < kPiece) scratch.resize(kPiece);
  bool same = true;
  // The loop stops at the first short read or mismatching piece.
  for (size_t at = 0; same && at < bytes.size(); at += kPiece) {
    const size_t n = std::min(kPiece, bytes.size() - at);
    same = file.read(reinterpret_cast<char*>(scratch.data()), static_cast<std::streamsize>(n)) &&
           std::memcmp(scratch.data(), bytes.data() + at, n) == 0;
  }
  // The file may have grown since its size was read.
  return same && file.peek() == std::char_traits<char>::eof();
}

namespace {

// The C library's reason for the last failed call.
std::string SystemReason() {
  // errno is captured first, because building the message may change it.
  const int code = errno;
  return code != 0 ? std::generic_category().message(code) : std::string("unknown error");
}

}  // namespace

// An uncommitted temp file is removed when the object goes away.
AtomicFile::~AtomicFile() { Discard(); }

// Safe to call repeatedly. After Commit, temp_ is empty, so the renamed target is never removed.
void AtomicFile::Discard() {
  if (file_.is_open()) file_.close();
  if (!temp_.empty()) {
    std::error_code ignored;
    fs::remove(temp_, ignored);
    temp_.clear();
  }
}

bool AtomicFile::Open(std::string& error) {
  // kRun is drawn once per process and count rises per call, keeping temp names apart across
  // processes and calls, as in "data.bin.upt-<run>-1.tmp".
  static const uint32_t kRun = std::random_device{}();
  static std::atomic<uint32_t> count = 0;
  temp_ = target_;
  temp_ += ".upt-" + std::to_string(kRun) + "-" + std::to_string(++count) + ".tmp";
  // Callers write large pieces: no second buffer.
  file_.rdbuf()->pubsetbuf(nullptr, 0);
  // Cleared so SystemReason reports this open's failure, or "unknown error" if none was set.
  errno = 0;
  file_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error = "cannot write the file: " + SystemReason();
    // Nothing was created, so Discard must not try to remove this name.
    temp_.clear();
    return false;
  }
  return true;
}

bool AtomicFile::Write(std::span<const uint8_t> bytes, std::string& error) {
  if (!file_.is_open()) {
    error = "cannot write the file: it is not open";
    return false;
  }
  errno = 0;
  if (!file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot write the file: " + SystemReason();
    // After a failed write the stream is closed, so later Write or Commit calls report "not open".
    Discard();
    return false;
  }
  return true;
}

bool AtomicFile::Commit(std::string& error) {
  if (!file_.is_open()) {
    error = "cannot write the file: it is not open";
    return false;
  }
  errno = 0;
  // Closing flushes the remaining data; a flush failure shows up on the stream state.
  file_.close();
  if (!file_) {
    error = "cannot write the file: " + SystemReason();
    Discard();
    return false;
  }
  std::error_code ec;
  // The rename replaces an existing target file in one step.
  fs::rename(temp_, target_, ec);
  if (ec) {
    error = "cannot replace the file: " + ec.message();
    Discard();
    return false;
  }
  // Cleared so the destructor does not delete the file now at target_.
  temp_.clear();
  return true;
}

bool WriteFileAtomically(const fs::path& target, std::span<const uint8_t> bytes, std::string& error) {
  AtomicFile file(target);
  // Each step runs only if the previous one succeeded; the destructor cleans up after any failure.
  return file.Open(error) && file.Write(bytes, error) && file.Commit(error);
}

}  // namespace upt
