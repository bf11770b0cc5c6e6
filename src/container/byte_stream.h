// In-memory byte streams for parsing and writing configurations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zvxpp {

// Which revision of the configuration format a stream's bytes follow. Window
// blocks of the earlier revision carry no timer section.
enum class FormatRevision { kCurrent, kEarlier };

// A read cursor over bytes it does not own, with the format revision those
// bytes follow. Reads past the end supply nothing; the position never passes
// the end. Parsers receive it as an argument and never keep it.
class ReadStream {
 public:
  explicit ReadStream(std::span<const uint8_t> bytes, FormatRevision revision = FormatRevision::kCurrent)
      : bytes_(bytes), revision_(revision) {}

  FormatRevision Revision() const { return revision_; }
  // The container frame sets this once it has read the format marker.
  void SetRevision(FormatRevision revision) { revision_ = revision; }

  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ >= bytes_.size(); }
  // Moves to `position`, clamped to the end.
  void Seek(size_t position) { position_ = position < bytes_.size() ? position : bytes_.size(); }
  void Skip(size_t count) { Seek(count > Remaining() ? bytes_.size() : position_ + count); }

  // Copies up to `count` bytes into `out`; returns how many were available.
  size_t Read(uint8_t* out, size_t count);
  // The next `count` bytes (fewer at the end) without copying; advances.
  std::span<const uint8_t> ReadSpan(size_t count);
  // An unsigned little-endian number of `width` bytes (1 to 4); bytes the
  // data cannot supply count as 0.
  uint32_t ReadNumber(size_t width);

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  FormatRevision revision_;
};

// A growable output stream with a position, so fields written earlier can be
// patched (sizes, offsets).
class WriteStream {
 public:
  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return position_; }
  // REQUIRES: position <= Size().
  void Seek(size_t position) { position_ = position; }

  // Writes at the position, overwriting and extending as needed.
  void Write(std::span<const uint8_t> bytes);
  void Write(const uint8_t* data, size_t count) { Write(std::span<const uint8_t>(data, count)); }
  // Writes the low `width` bytes of `value`, little-endian.
  void WriteNumber(uint32_t value, size_t width);
  // Makes room for `size` bytes in all, so writes up to that size do not
  // reallocate. Changes neither the size nor the position.
  void Reserve(size_t size) { bytes_.reserve(size); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Release() { position_ = 0; return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace zvxpp
