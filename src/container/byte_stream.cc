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
  bytes.resize(count, 0xFF);
  return bytes;
}

uint32_t ReadStream::ReadNumberPastEnd(size_t width) {
  uint8_t raw[4] = {0, 0, 0, 0};
  Read(raw, std::min<size_t>(width, 4));
  return LoadLittleEndian(raw, std::min<size_t>(width, 4));
}

void WriteStream::Write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  const size_t end = position_ + bytes.size();
  if (end > bytes_.size()) Extend(end);
  std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
  position_ = end;
}

void WriteStream::Extend(size_t size) {
  // A configuration is written in thousands of small fields: the buffer
  // starts at a useful size and at least doubles, so appends are amortised
  // memcpys.
  if (size > bytes_.capacity()) bytes_.reserve(std::max({size, 2 * bytes_.capacity(), kInitialCapacity}));
  bytes_.resize(size);
}

void WriteStream::WriteNumber(uint32_t value, size_t width) {
  uint8_t raw[4];
  size_t n = std::min<size_t>(width, 4);
  StoreLittleEndian(raw, value, n);
  Write(raw, n);
}

}  // namespace zvxpp
