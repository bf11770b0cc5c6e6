// The bytes of a block or an image: either a view into the buffer a
// configuration was parsed from, or bytes of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace zvxpp {

// An immutable buffer shared by everything parsed from it.
using FileBuffer = std::shared_ptr<const std::vector<uint8_t>>;

// A byte sequence with copy on write. Parsing makes it refer into the file
// buffer, which it keeps alive; copies share the bytes; the first change
// gives the changed object bytes of its own. Reads never copy. The read
// interface follows std::vector<uint8_t>; every non-const member changes
// the bytes (the non-const operator[] too, so read through a const object).
class BlockBytes {
 public:
  BlockBytes() = default;
  BlockBytes(size_t count, uint8_t value) { Own(std::vector<uint8_t>(count, value)); }
  BlockBytes(std::initializer_list<uint8_t> bytes) { Own(std::vector<uint8_t>(bytes)); }
  BlockBytes(std::vector<uint8_t> bytes) { Own(std::move(bytes)); }  // NOLINT: converts like a vector
  BlockBytes(std::span<const uint8_t> bytes) { Own(std::vector<uint8_t>(bytes.begin(), bytes.end())); }  // NOLINT

  // Refers to `bytes`, which lie inside `*buffer`, keeping the buffer alive.
  // Without a buffer the bytes are copied.
  static BlockBytes Refer(const FileBuffer& buffer, std::span<const uint8_t> bytes);

  // ---- reading ------------------------------------------------------------
  size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const uint8_t* data() const { return view_.data(); }
  const uint8_t* begin() const { return view_.data(); }
  const uint8_t* end() const { return view_.data() + view_.size(); }
  const uint8_t& operator[](size_t i) const { return view_[i]; }
  std::span<const uint8_t> span() const { return view_; }
  operator std::span<const uint8_t>() const { return view_; }  // NOLINT: reads like a vector
  std::vector<uint8_t> ToVector() const { return {begin(), end()}; }
  // True while the bytes are a view into a buffer shared with others
  // (a file buffer, or a copy not yet changed).
  bool IsShared() const { return keeper_ != nullptr && !Exclusive(); }

  friend bool operator==(const BlockBytes& a, const BlockBytes& b) { return Equal(a.view_, b.view_); }
  friend bool operator==(const BlockBytes& a, const std::vector<uint8_t>& b) { return Equal(a.view_, b); }

  // ---- changing (each gives the object bytes of its own first) ------------
  uint8_t& operator[](size_t i) { return Mutable()[i]; }
  uint8_t* mutable_data() { return Mutable().data(); }
  void assign(size_t count, uint8_t value) { Own(std::vector<uint8_t>(count, value)); }
  template <class It>
  void assign(It first, It last) {
    Own(std::vector<uint8_t>(first, last));
  }
  void resize(size_t count, uint8_t value = 0);
  void clear() { *this = BlockBytes(); }
  void push_back(uint8_t value);
  // Inserts [first, last) before `position`, an address inside the bytes or end().
  template <class It>
  void insert(const uint8_t* position, It first, It last) {
    const auto offset = static_cast<std::ptrdiff_t>(position - begin());
    std::vector<uint8_t>& bytes = Mutable();
    bytes.insert(bytes.begin() + offset, first, last);
    Refresh();
  }

 private:
  // True when the bytes are this object's own vector and nothing else refers to it.
  bool Exclusive() const { return owned_ && keeper_.use_count() == 1; }
  static bool Equal(std::span<const uint8_t> a, std::span<const uint8_t> b);
  void Own(std::vector<uint8_t> bytes);
  // The bytes as this object's own vector, copying them first when shared.
  std::vector<uint8_t>& Mutable();
  // Points the view at the whole owned vector.
  void Refresh() { view_ = std::span<const uint8_t>(*keeper_); }

  FileBuffer keeper_;              // what `view_` points into; null when empty
  std::span<const uint8_t> view_;  // the bytes
  bool owned_ = false;             // `keeper_` was made for this object (or a copy of it)
};

}  // namespace zvxpp
