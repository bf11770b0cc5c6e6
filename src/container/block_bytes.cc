#include "container/block_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zvxpp {
namespace {

uint32_t CheckedSize(size_t count) {
  if (count > std::numeric_limits<uint32_t>::max()) throw std::length_error("block of 4 GiB or more");
  return static_cast<uint32_t>(count);
}

}  // namespace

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

BlockBytes& BlockBytes::operator=(BlockBytes&& other) noexcept {
  if (this != &other) {
    Release();
    Swap(other);
  }
  return *this;
}

BlockBytes BlockBytes::View(std::span<const uint8_t> bytes) {
  BlockBytes result;
  result.size_ = CheckedSize(bytes.size());
  result.data_ = bytes.empty() ? nullptr : bytes.data();
  return result;
}

bool BlockBytes::Equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void BlockBytes::Swap(BlockBytes& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

void BlockBytes::Release() noexcept {
  if (capacity_ > 0) delete[] owned();
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void BlockBytes::Own(size_t capacity) {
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
    Own(std::max<size_t>(wanted, doubled));
    std::memset(owned() + size_, value, wanted - size_);
  }
  size_ = wanted;  // a shorter view is a view of fewer of the same bytes
  if (size_ == 0 && capacity_ == 0) data_ = nullptr;
}

}  // namespace zvxpp
