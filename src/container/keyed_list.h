// An owning list in insertion order whose items are also reachable by a
// 32-bit key in constant expected time. Several items may share a key; a
// lookup answers the first of them in list order. Short lists (most of a
// configuration's) are scanned; a hash index is kept once a list reaches
// kIndexThreshold items.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zvxpp {

// `KeyOf` is a functor: uint32_t KeyOf()(const T&). The key of an item must
// not change while it is in the list unless `Reindex` is called afterwards.
template <class T, class KeyOf>
class KeyedList {
 public:
  KeyedList() = default;
  KeyedList(KeyedList&&) noexcept = default;
  KeyedList& operator=(KeyedList&&) noexcept = default;
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](size_t index) { return *items_[index]; }
  const T& operator[](size_t index) const { return *items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  static constexpr size_t kIndexThreshold = 16;

  // The first item with `key`, or nullptr.
  T* Find(uint32_t key) const {
    if (!indexed_) {
      size_t index = FirstIndexOf(key, 0);
      return index == items_.size() ? nullptr : items_[index].get();
    }
    auto it = first_.find(key);
    return it == first_.end() ? nullptr : it->second;
  }

  // Appends `item` (not null) and returns it.
  T& Append(std::unique_ptr<T> item) {
    T& ref = *item;
    items_.push_back(std::move(item));
    if (indexed_) {
      first_.try_emplace(KeyOf()(ref), &ref);
    } else if (items_.size() >= kIndexThreshold) {
      Reindex();
    }
    return ref;
  }

  // Removes and frees the first item with `key`; false when there is none.
  bool RemoveFirst(uint32_t key) {
    T* first = Find(key);
    if (first == nullptr) return false;
    size_t index = IndexOf(first);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    if (indexed_) {
      first_.erase(key);
      size_t next = FirstIndexOf(key, index);
      if (next < items_.size()) first_.emplace(key, items_[next].get());
    }
    return true;
  }

  // Removes and frees the item at `index` (< size()).
  void RemoveAt(size_t index) {
    uint32_t key = KeyOf()(*items_[index]);
    if (Find(key) == items_[index].get()) {
      RemoveFirst(key);
      return;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  void clear() {
    items_.clear();
    first_.clear();
    indexed_ = false;
  }

  // Rebuilds the key index after keys of items changed.
  void Reindex() {
    first_.clear();
    indexed_ = items_.size() >= kIndexThreshold;
    if (!indexed_) return;
    first_.reserve(items_.size());
    for (const auto& item : items_) first_.try_emplace(KeyOf()(*item), item.get());
  }

 private:
  size_t FirstIndexOf(uint32_t key, size_t from) const {
    for (size_t i = from; i < items_.size(); ++i) {
      if (KeyOf()(*items_[i]) == key) return i;
    }
    return items_.size();
  }

  size_t IndexOf(const T* item) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].get() == item) return i;
    }
    return items_.size();
  }

  std::vector<std::unique_ptr<T>> items_;
  std::unordered_map<uint32_t, T*> first_;
  bool indexed_ = false;
};

}  // namespace zvxpp
