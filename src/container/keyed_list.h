// An owning list in insertion order whose items are also reachable by a
// 32-bit key in constant expected time. Several items may share a key; a
// lookup answers the first of them in list order. Short lists (most of a
// configuration's) are scanned; a hash index is kept once a list reaches
// kIndexThreshold items.
//
// Keys may change while an item is listed: an item's key is made of
// KeyField members, and the KeyField of an item in an indexed list tells
// the list when it is assigned a new value, so the next lookup rebuilds the
// index first.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zvxpp {

// Shared by a keyed list and the key fields of its items. Heap-allocated, so
// a list can move without its items losing it.
struct KeyWatch {
  bool stale = false;
};

// A value that is (part of) the key of an item of a keyed list. Reads like a
// plain `T`; assigning a different value to the key of a listed item marks
// its list's index stale. A copy carries the value only: it is in no list.
template <class T>
class KeyField {
 public:
  constexpr KeyField(T value = T{}) : value_(value) {}  // NOLINT: implicit by design
  KeyField(const KeyField& other) : value_(other.value_) {}
  KeyField(KeyField&& other) noexcept : value_(other.value_) {}
  KeyField& operator=(KeyField&& other) noexcept { return *this = other.value_; }
  KeyField& operator=(const KeyField& other) { return *this = other.value_; }
  KeyField& operator=(T value) {
    if (value != value_) {
      value_ = value;
      if (watch_ != nullptr) watch_->stale = true;
    }
    return *this;
  }

  operator T() const { return value_; }  // NOLINT: implicit by design
  T value() const { return value_; }

  // Called by the list that takes the item; null when it leaves.
  void Watch(KeyWatch* watch) { watch_ = watch; }

 private:
  KeyWatch* watch_ = nullptr;
  T value_;
};

// `KeyOf` is a functor with
//   uint32_t operator()(const T&) const        the item's key
//   void Watch(T&, KeyWatch*) const            calls Watch on every KeyField
//                                              the key is made of
template <class T, class KeyOf>
class KeyedList {
 public:
  KeyedList() = default;
  // The items keep reporting to the moved list; the source is left empty.
  KeyedList(KeyedList&& other) noexcept { *this = std::move(other); }
  KeyedList& operator=(KeyedList&& other) noexcept {
    if (this == &other) return *this;
    items_ = std::move(other.items_);
    index_ = std::move(other.index_);
    other.clear();
    return *this;
  }
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](size_t index) { return *items_[index]; }
  const T& operator[](size_t index) const { return *items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  static constexpr size_t kIndexThreshold = 16;

  // Makes room for `count` items without changing the list.
  void reserve(size_t count) { items_.reserve(count); }

  // The first item with `key`, or nullptr. May rebuild the index after a key
  // changed, so it must not run concurrently with other calls on this list.
  T* Find(uint32_t key) const {
    if (index_ != nullptr && index_->watch.stale) Reindex();
    if (!Indexed()) {
      size_t index = FirstIndexOf(key, 0);
      return index == items_.size() ? nullptr : items_[index].get();
    }
    auto it = index_->first.find(key);
    return it == index_->first.end() ? nullptr : it->second;
  }

  // Appends `item` (not null) and returns it.
  T& Append(std::unique_ptr<T> item) {
    T& ref = *item;
    items_.push_back(std::move(item));
    if (Indexed()) {
      KeyOf().Watch(ref, &index_->watch);
      if (!index_->watch.stale) index_->first.try_emplace(KeyOf()(ref), &ref);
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
    if (Indexed()) {
      index_->first.erase(key);
      size_t next = FirstIndexOf(key, index);
      if (next < items_.size()) index_->first.emplace(key, items_[next].get());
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
    index_.reset();  // no item is left to report to it
  }

 private:
  // Rebuilds the key index from the items' current keys.
  void Reindex() const {
    if (index_ != nullptr) {
      // Kept even when unused: items may still report to its watch.
      index_->watch.stale = false;
      index_->first.clear();
      index_->used = false;
    }
    if (items_.size() < kIndexThreshold) return;  // short lists are scanned: their keys need no watch
    if (index_ == nullptr) index_ = std::make_unique<Index>();
    index_->used = true;
    index_->first.reserve(items_.size());
    for (const auto& item : items_) {
      KeyOf().Watch(*item, &index_->watch);
      index_->first.try_emplace(KeyOf()(*item), item.get());
    }
  }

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

  struct Index {
    KeyWatch watch;  // told by the items' key fields when a key changes
    std::unordered_map<uint32_t, T*> first;  // key -> first item with it
    bool used = false;  // false while the list is short enough to scan
  };
  bool Indexed() const { return index_ != nullptr && index_->used; }

  std::vector<std::unique_ptr<T>> items_;
  // Made when the list first reaches kIndexThreshold items.
  mutable std::unique_ptr<Index> index_;
};

}  // namespace zvxpp
