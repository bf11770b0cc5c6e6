// In-memory byte streams for parsing and writing configurations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
// patched (sizes, offsets). A configuration is written in thousands of small
// fields: the buffer grows ahead of the writes (at least doubling), so a
// write is a bounds check and a memcpy.
class WriteStream {
 public:
  size_t Size() const { return size_; }
  size_t Position() const { return position_; }
  // REQUIRES: position <= Size().
  void Seek(size_t position) { position_ = position; }

  // Writes at the position, overwriting and extending as needed.
  void Write(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  void Write(const uint8_t* data, size_t count) {
    if (count == 0) return;
    const size_t end = position_ + count;
    if (end > room_.size()) Grow(end);
    std::memcpy(room_.data() + position_, data, count);
    position_ = end;
    if (end > size_) size_ = end;
  }
  // Writes the low `width` bytes of `value`, little-endian.
  void WriteNumber(uint32_t value, size_t width) {
    uint8_t raw[4];
    const size_t count = width < 4 ? width : 4;
    StoreLittleEndian(raw, value, count);
    Write(raw, count);
  }
  // Makes room for `size` bytes in all, so writes up to that size do not
  // reallocate. Changes neither the size nor the position.
  void Reserve(size_t size) {
    if (size > room_.size()) room_.resize(size);
  }

  // The bytes written.
  const std::vector<uint8_t>& Bytes() {
    room_.resize(size_);
    return room_;
  }
  // The bytes written; the stream is left empty.
  std::vector<uint8_t> Release();

 private:
  static constexpr size_t kInitialRoom = 1024;

  // Makes the room at least `size` bytes (> the room there is).
  void Grow(size_t size);

  // The bytes written (the first size_), then zeroed room for more.
  std::vector<uint8_t> room_;
  size_t size_ = 0;
  size_t position_ = 0;
};

}  // namespace zvxpp
