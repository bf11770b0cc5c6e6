// The bytes of a block or an image: either a view into the buffer a
// configuration was parsed from, or bytes of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/os/file_bytes.h"

namespace zvxpp {

// An immutable buffer that a configuration is parsed from in place.
using FileBuffer = std::shared_ptr<const os::FileBytes>;

// A buffer of its own holding a copy of `bytes`.
inline FileBuffer MakeFileBuffer(std::span<const uint8_t> bytes) {
  return std::make_shared<const os::FileBytes>(bytes);
}

// A byte sequence that is either a view of bytes kept alive elsewhere (a
// parsed block refers into its container's file buffer) or bytes of its own.
// A copy always owns its bytes, so it stays valid wherever it goes; the
// first change of a view gives it bytes of its own (copy on write); reads
// never copy. The read interface follows std::vector<uint8_t> (so a span
// can be made of it); every non-const member changes the bytes (the
// non-const operator[] too, so read through a const object). Sizes are
// 32-bit, as in the file format.
class BlockBytes {
 public:
  BlockBytes() = default;
  BlockBytes(size_t count, uint8_t value);
  BlockBytes(std::initializer_list<uint8_t> bytes) : BlockBytes(std::span<const uint8_t>(bytes.begin(), bytes.size())) {}
  BlockBytes(const std::vector<uint8_t>& bytes) : BlockBytes(std::span<const uint8_t>(bytes)) {}  // NOLINT: as a vector
  BlockBytes(std::span<const uint8_t> bytes);  // NOLINT: copies, like a vector
  BlockBytes(const BlockBytes& other) : BlockBytes(other.span()) {}
  BlockBytes(BlockBytes&& other) noexcept { Swap(other); }
  BlockBytes& operator=(const BlockBytes& other);
  BlockBytes& operator=(BlockBytes&& other) noexcept {
    if (this != &other) {
      Release();
      Swap(other);
    }
    return *this;
  }
  ~BlockBytes() { Release(); }

  // A view of `bytes`; the caller keeps them alive and unchanged as long as
  // this object and every view it is moved into.
  static BlockBytes View(std::span<const uint8_t> bytes) {
    BlockBytes result;
    result.size_ = CheckedSize(bytes.size());
    result.data_ = bytes.empty() ? nullptr : bytes.data();
    return result;
  }

  // ---- reading ------------------------------------------------------------
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return data_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }
  std::span<const uint8_t> span() const { return {data_, size_}; }
  std::vector<uint8_t> ToVector() const { return {begin(), end()}; }
  // True while the bytes are a view of bytes kept elsewhere.
  bool IsView() const { return capacity_ == 0 && size_ > 0; }

  friend bool operator==(const BlockBytes& a, const BlockBytes& b) { return Equal(a.span(), b.span()); }
  friend bool operator==(const BlockBytes& a, const std::vector<uint8_t>& b) { return Equal(a.span(), b); }

  // ---- changing (a view gets bytes of its own first) ----------------------
  uint8_t& operator[](size_t i) { return mutable_data()[i]; }
  uint8_t* mutable_data();
  void assign(size_t count, uint8_t value) { *this = BlockBytes(count, value); }
  template <std::input_iterator It>
  void assign(It first, It last) {
    std::vector<uint8_t> bytes;
    for (; first != last; ++first) bytes.push_back(static_cast<uint8_t>(*first));  // narrows as a vector would
    *this = BlockBytes(bytes);
  }
  void resize(size_t count, uint8_t value = 0);
  void clear() { *this = BlockBytes(); }
  void push_back(uint8_t value) { resize(size_ + 1, value); }
  // Inserts [first, last) before `position`, an address inside the bytes or end().
  template <std::input_iterator It>
  void insert(const uint8_t* position, It first, It last) {
    std::vector<uint8_t> bytes = ToVector();
    bytes.insert(bytes.begin() + (position - begin()), first, last);
    *this = BlockBytes(bytes);
  }

 private:
  static bool Equal(std::span<const uint8_t> a, std::span<const uint8_t> b);
  static uint32_t CheckedSize(size_t count) {
    if (count > UINT32_MAX) TooLarge();
    return static_cast<uint32_t>(count);
  }
  [[noreturn]] static void TooLarge();
  void Swap(BlockBytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  // Frees owned bytes and leaves the object empty.
  void Release() noexcept {
    if (capacity_ > 0) delete[] owned();
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }
  // Makes the bytes owned with room for at least `capacity` of them.
  void Own(size_t capacity);

  uint8_t* owned() const { return const_cast<uint8_t*>(data_); }

  const uint8_t* data_ = nullptr;  // the bytes; owned (from new[]) when capacity_ > 0
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;  // 0 for a view or no bytes
};

}  // namespace zvxpp
