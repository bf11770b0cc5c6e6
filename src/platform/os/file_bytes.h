// The bytes of a whole file as read: one allocation that is not zero-filled
// before the read fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace zvxpp::os {

// A byte buffer whose new bytes are left uninitialised: whoever grows it
// fills what it grew (a read, a copy) before anyone reads them. Reads like a
// std::vector<uint8_t>, so a span can be made of it.
class FileBytes {
 public:
  FileBytes() = default;
  // `size` bytes of no particular value.
  explicit FileBytes(size_t size) : bytes_(std::make_unique_for_overwrite<uint8_t[]>(size)), size_(size), capacity_(size) {}
  // A copy of `bytes`.
  explicit FileBytes(std::span<const uint8_t> bytes) : FileBytes(bytes.size()) {
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
  }
  FileBytes(FileBytes&&) noexcept = default;
  FileBytes& operator=(FileBytes&&) noexcept = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return bytes_.get(); }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size_; }

  // Keeps the first min(size(), `size`) bytes; bytes past them are of no
  // particular value. Shrinking keeps the allocation.
  void resize(size_t size) {
    if (size > capacity_) {
      auto grown = std::make_unique_for_overwrite<uint8_t[]>(size);
      if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
      bytes_ = std::move(grown);
      capacity_ = size;
    }
    size_ = size;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace zvxpp::os
