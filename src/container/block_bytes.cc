/*
 * Implements the owning side of BlockBytes. The constructors copy into new[] storage, and Own is
 * the one place that allocates, so mutable_data and resize turn a view into owned bytes only when
 * they change it. Sizes pass CheckedSize, which throws through TooLarge above 32 bits.
 */
#include "container/block_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zvxpp {
void BlockBytes::TooLarge() { throw std::length_error("block of 4 GiB or more"); }

BlockBytes::BlockBytes(size_t count, uint8_t value) {
  resize(count, value);
}

BlockBytes::BlockBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  Own(bytes.size());
  std::memcpy(owned(), bytes.data(), bytes.size());
  size_ = static_cast<uint32_t>(bytes.size());
}

BlockBytes& BlockBytes::operator=(const BlockBytes& other) {
  if (this != &other) *this = BlockBytes(other.span());
  return *this;
}


bool BlockBytes::Equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}


void BlockBytes::Own(size_t capacity) {
  // At least 1 byte is allocated so that capacity_ becomes nonzero, which is what IsView and
  // Release take as owned, even for an empty block.
  const uint32_t wanted = CheckedSize(std::max<size_t>(capacity, 1));
  if (capacity_ >= wanted) return;
  auto* bytes = new uint8_t[wanted];
  const uint32_t size = std::min(size_, wanted);
  if (size > 0) std::memcpy(bytes, data_, size);
  Release();
  data_ = bytes;
  size_ = size;
  capacity_ = wanted;
}

uint8_t* BlockBytes::mutable_data() {
  if (IsView()) Own(size_);
  return owned();
}

void BlockBytes::resize(size_t count, uint8_t value) {
  const uint32_t wanted = CheckedSize(count);
  if (wanted > size_) {
    // Doubling keeps growth one byte at a time linear overall.
    const size_t doubled = std::min<size_t>(size_t{capacity_} * 2, std::numeric_limits<uint32_t>::max());
    // Example: with size and capacity both 8, push_back asks for 9 and doubling gives 16, so 16
    // bytes are allocated and one byte is filled.
    Own(std::max<size_t>(wanted, doubled));
    std::memset(owned() + size_, value, wanted - size_);
  }
  size_ = wanted;  // a shorter view is a view of fewer of the same bytes
  if (size_ == 0 && capacity_ == 0) data_ = nullptr;
}

}  // namespace zvxpp
