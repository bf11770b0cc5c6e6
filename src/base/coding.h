// Little-endian fixed-width numbers of 1 to 4 bytes, encoded with shifts so
// they are safe on any alignment and any host byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvxpp {

// REQUIRES: `p` points at `width` readable bytes, 1 <= width <= 4.
inline uint32_t LoadLittleEndian(const uint8_t* p, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  return value;
}

// REQUIRES: `p` points at `width` writable bytes, 1 <= width <= 4.
inline void StoreLittleEndian(uint8_t* p, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// REQUIRES: `p` points at 8 readable bytes.
inline uint64_t LoadLittleEndian64(const uint8_t* p) {
  return uint64_t{LoadLittleEndian(p, 4)} | (uint64_t{LoadLittleEndian(p + 4, 4)} << 32);
}

// REQUIRES: `p` points at 8 writable bytes.
inline void StoreLittleEndian64(uint8_t* p, uint64_t value) {
  StoreLittleEndian(p, static_cast<uint32_t>(value), 4);
  StoreLittleEndian(p + 4, static_cast<uint32_t>(value >> 32), 4);
}

// Appends the low `width` bytes of `value`.
inline void AppendLittleEndian(std::string& out, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace zvxpp
