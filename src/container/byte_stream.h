// In-memory byte streams for parsing and writing configurations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/coding.h"
#include "container/block_bytes.h"

namespace zvxpp {

class BlockArena;

// Which revision of the configuration format a stream's bytes follow. Window
// blocks of the earlier revision carry no timer section.
enum class FormatRevision { kCurrent, kEarlier };

// A read cursor with the format revision its bytes follow. Reads past the
// end supply nothing; the position never passes the end. Parsers receive it
// as an argument and never keep it.
class ReadStream {
 public:
  // Over bytes the stream does not own; blocks read from it copy their bytes.
  explicit ReadStream(std::span<const uint8_t> bytes, FormatRevision revision = FormatRevision::kCurrent)
      : bytes_(bytes), revision_(revision) {}
  // Over a shared buffer; blocks read from it refer into the buffer, which
  // the parsing object keeps as long as them (the container does).
  explicit ReadStream(FileBuffer buffer, FormatRevision revision = FormatRevision::kCurrent)
      : buffer_(std::move(buffer)), bytes_(buffer_ ? std::span<const uint8_t>(*buffer_) : std::span<const uint8_t>()),
        revision_(revision) {}

  // The shared buffer read; null over bytes the stream does not own.
  const FileBuffer& Buffer() const { return buffer_; }
  // Where blocks read from the stream are made; null: on the heap. The
  // owner of the arena sets it and outlives the blocks.
  BlockArena* Arena() const { return arena_; }
  void SetArena(BlockArena* arena) { arena_ = arena; }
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
  // The next `count` bytes as block bytes, advancing; bytes the data cannot
  // supply are 0xFF. Complete bytes of a shared buffer are a view of it.
  BlockBytes ReadBlockBytes(size_t count) {
    if (buffer_ == nullptr || count > Remaining()) return ReadBlockBytesCopied(count);
    BlockBytes view = BlockBytes::View(bytes_.subspan(position_, count));
    position_ += count;
    return view;
  }
  // An unsigned little-endian number of `width` bytes (1 to 4); bytes the
  // data cannot supply count as 0.
  uint32_t ReadNumber(size_t width) {
    if (width > 4 || width > Remaining()) return ReadNumberPastEnd(width);
    const uint32_t value = LoadLittleEndian(bytes_.data() + position_, width);
    position_ += width;
    return value;
  }

 private:
  uint32_t ReadNumberPastEnd(size_t width);
  BlockBytes ReadBlockBytesCopied(size_t count);

  FileBuffer buffer_;  // null over bytes not owned
  BlockArena* arena_ = nullptr;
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
  static constexpr size_t kInitialCapacity = 4096;

  // Grows the bytes to `size` (> Size()), the new ones zero.
  void Extend(size_t size);

  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace zvxpp
