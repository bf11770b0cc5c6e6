/*
 * Implements the slow paths of the streams. Reads clamp to what remains, so a short buffer yields
 * fewer bytes, 0xFF padding or zero number bytes rather than an error. The write buffer grows by
 * doubling.
 */
#include "container/byte_stream.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"

namespace zvxpp {

size_t ReadStream::Read(uint8_t* out, size_t count) {
  size_t available = std::min(count, Remaining());
  if (available > 0) std::memcpy(out, bytes_.data() + position_, available);
  position_ += available;
  return available;
}

std::span<const uint8_t> ReadStream::ReadSpan(size_t count) {
  size_t available = std::min(count, Remaining());
  auto span = bytes_.subspan(position_, available);
  position_ += available;
  return span;
}

BlockBytes ReadStream::ReadBlockBytesCopied(size_t count) {
  std::span<const uint8_t> available = ReadSpan(count);
  BlockBytes bytes(available);
  // Example: a count of 5 with 2 bytes left gives those 2 bytes followed by three 0xFF.
  bytes.resize(count, 0xFF);
  return bytes;
}

uint32_t ReadStream::ReadNumberPastEnd(size_t width) {
  // Zeroed so that bytes past the end count as 0; the width is capped at 4.
  uint8_t raw[4] = {0, 0, 0, 0};
  Read(raw, std::min<size_t>(width, 4));
  return LoadLittleEndian(raw, std::min<size_t>(width, 4));
}

void WriteStream::Grow(size_t size) {
  room_.resize(std::max({size, 2 * room_.size(), kInitialRoom}));
}

std::vector<uint8_t> WriteStream::Release() {
  room_.resize(size_);
  std::vector<uint8_t> bytes = std::move(room_);
  room_.clear();
  size_ = 0;
  position_ = 0;
  return bytes;
}

}  // namespace zvxpp
