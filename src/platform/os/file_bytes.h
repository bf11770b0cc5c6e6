// The bytes of a whole file as read: one allocation that is not zero-filled
// before the read fills it, or a read-only view of the file mapped into
// memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace zvxpp::os {

// A byte buffer whose new bytes are left uninitialised: whoever grows it
// fills what it grew (a read, a copy) before anyone reads them. Reads like a
// std::vector<uint8_t>, so a span can be made of it.
//
// It may instead be a view of bytes that a keeper holds (a file mapped
// into memory): such bytes are read-only and stay until the buffer goes.
// Whatever may change the bytes (resize(), the non-const data()) first
// copies a view's bytes into an allocation of the buffer's own; so read a
// view through a const buffer.
class FileBytes {
 public:
  // Holds the bytes of a view and lets them go when destroyed.
  class Keeper {
   public:
    virtual ~Keeper() = default;
  };

  FileBytes() = default;
  // `size` bytes of no particular value.
  explicit FileBytes(size_t size)
      : owned_(std::make_unique_for_overwrite<uint8_t[]>(size)), data_(owned_.get()), size_(size), capacity_(size) {}
  // A copy of `bytes`.
  explicit FileBytes(std::span<const uint8_t> bytes) : FileBytes(bytes.size()) {
    if (!bytes.empty()) std::memcpy(owned_.get(), bytes.data(), bytes.size());
  }
  // A view of `bytes`, which `keeper` holds as long as this buffer lives.
  FileBytes(std::span<const uint8_t> bytes, std::unique_ptr<Keeper> keeper)
      : keeper_(std::move(keeper)), data_(bytes.data()), size_(bytes.size()) {}
  // A moved-from buffer is empty.
  FileBytes(FileBytes&& other) noexcept
      : owned_(std::move(other.owned_)),
        keeper_(std::move(other.keeper_)),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  FileBytes& operator=(FileBytes&& other) noexcept {
    if (this != &other) {
      owned_ = std::move(other.owned_);
      keeper_ = std::move(other.keeper_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool IsView() const { return keeper_ != nullptr; }
  const uint8_t* data() const { return data_; }
  uint8_t* data() {
    if (IsView()) resize(size_);
    return owned_.get();
  }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size_; }

  // Keeps the first min(size(), `size`) bytes; bytes past them are of no
  // particular value. Shrinking keeps the allocation.
  void resize(size_t size) {
    if (size > capacity_ || IsView()) {
      auto grown = std::make_unique_for_overwrite<uint8_t[]>(std::max(size, capacity_));
      if (size_ > 0) std::memcpy(grown.get(), data_, std::min(size_, size));
      owned_ = std::move(grown);
      data_ = owned_.get();
      capacity_ = std::max(size, capacity_);
      keeper_.reset();
    }
    size_ = size;
  }

 private:
  std::unique_ptr<uint8_t[]> owned_;
  std::unique_ptr<Keeper> keeper_;
  const uint8_t* data_ = nullptr;  // owned_ or the keeper's bytes
  size_t size_ = 0;
  size_t capacity_ = 0;  // of owned_
};

}  // namespace zvxpp::os
