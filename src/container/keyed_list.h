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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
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
//
// A configuration holds tens of thousands of lists, most of them empty or of
// one item, so a list is 16 bytes and keeps a single item in place; only a
// list that has held more than one item has a heap block.
template <class T, class KeyOf>
class KeyedList {
 public:
  using Item = std::unique_ptr<T>;

  KeyedList() : one_() {}
  // The items keep reporting to the moved list; the source is left empty.
  KeyedList(KeyedList&& other) noexcept : one_() { Take(other); }
  KeyedList& operator=(KeyedList&& other) noexcept {
    if (this != &other) {
      clear();
      Take(other);
    }
    return *this;
  }
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;
  ~KeyedList() {
    clear();
    one_.~Item();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t index) { return *items()[index]; }
  const T& operator[](size_t index) const { return *items()[index]; }
  const Item* begin() const { return items(); }
  const Item* end() const { return items() + size_; }

  static constexpr size_t kIndexThreshold = 16;

  // Makes room for `count` items without changing the list.
  void reserve(size_t count) {
    if (count > capacity_) Grow(count);
  }

  // The first item with `key`, or nullptr. May rebuild the index after a key
  // changed, so it must not run concurrently with other calls on this list.
  T* Find(uint32_t key) const {
    Index* index = this->index();
    if (index != nullptr && index->watch.stale) Reindex();
    if (!Indexed()) {
      size_t found = FirstIndexOf(key, 0);
      return found == size_ ? nullptr : items()[found].get();
    }
    auto it = index->first.find(key);
    return it == index->first.end() ? nullptr : it->second;
  }

  // Appends `item` (not null) and returns it.
  T& Append(Item item) {
    T& ref = *item;
    if (size_ == capacity_) Grow(capacity_ == 0 ? 1 : size_t{capacity_} * 2);
    items()[size_++] = std::move(item);
    if (Indexed()) {
      KeyOf().Watch(ref, &index()->watch);
      if (!index()->watch.stale) index()->first.try_emplace(KeyOf()(ref), &ref);
    } else if (size_ >= kIndexThreshold) {
      Reindex();
    }
    return ref;
  }

  // Removes and frees the first item with `key`; false when there is none.
  bool RemoveFirst(uint32_t key) {
    T* first = Find(key);
    if (first == nullptr) return false;
    size_t at = IndexOf(first);
    Erase(at);
    if (Indexed()) {
      index()->first.erase(key);
      size_t next = FirstIndexOf(key, at);
      if (next < size_) index()->first.emplace(key, items()[next].get());
    }
    return true;
  }

  // Removes and frees the item at `index` (< size()).
  void RemoveAt(size_t index) {
    uint32_t key = KeyOf()(*items()[index]);
    if (Find(key) == items()[index].get()) {
      RemoveFirst(key);
      return;
    }
    Erase(index);
  }

  // Frees every item, the index (no item is left to report to it) and the
  // heap block.
  void clear() {
    if (capacity_ > 1) {
      Spill::Delete(spill_, capacity_);
      ::new (&one_) Item();
    } else {
      one_.reset();
    }
    size_ = 0;
    capacity_ = 0;
  }

 private:
  struct Index {
    KeyWatch watch;  // told by the items' key fields when a key changes
    std::unordered_map<uint32_t, T*> first;  // key -> first item with it
    bool used = false;  // false while the list is short enough to scan
  };
  // The index of a list that has room for more than one item, followed in
  // the same allocation by room for its items.
  struct Spill {
    // Made when the list first reaches kIndexThreshold items.
    std::unique_ptr<Index> index;

    Item* items() { return reinterpret_cast<Item*>(this + 1); }
    static Spill* New(size_t capacity) {
      static_assert(sizeof(Spill) % alignof(Item) == 0);
      Spill* spill = ::new (::operator new(sizeof(Spill) + capacity * sizeof(Item))) Spill();
      std::uninitialized_value_construct_n(spill->items(), capacity);
      return spill;
    }
    static void Delete(Spill* spill, size_t capacity) {
      std::destroy_n(spill->items(), capacity);
      spill->~Spill();
      ::operator delete(spill);
    }
  };

  Item* items() { return capacity_ > 1 ? spill_->items() : &one_; }
  const Item* items() const { return capacity_ > 1 ? spill_->items() : &one_; }
  Index* index() const { return capacity_ > 1 ? spill_->index.get() : nullptr; }
  bool Indexed() const { return index() != nullptr && index()->used; }

  // Room for `capacity` (> capacity_) items; the items stay where they are,
  // only the pointers to them move.
  void Grow(size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("list of 2^32 items or more");
    if (capacity <= 1) {
      capacity_ = static_cast<uint32_t>(capacity);
      return;
    }
    Spill* spill = Spill::New(capacity);
    Item* old = items();
    for (size_t i = 0; i < size_; ++i) spill->items()[i] = std::move(old[i]);
    if (capacity_ > 1) {
      spill->index = std::move(spill_->index);
      Spill::Delete(spill_, capacity_);
    } else {
      one_.~Item();
    }
    spill_ = spill;
    capacity_ = static_cast<uint32_t>(capacity);
  }

  // Removes the item at `at` (< size_), keeping the order of the rest.
  void Erase(size_t at) {
    Item* all = items();
    for (size_t i = at + 1; i < size_; ++i) all[i - 1] = std::move(all[i]);
    all[--size_].reset();
  }

  // Takes the items, heap block and index of `other`, which is left empty;
  // this list is empty.
  void Take(KeyedList& other) noexcept {
    if (other.capacity_ > 1) {
      one_.~Item();
      spill_ = other.spill_;
      ::new (&other.one_) Item();
    } else {
      one_ = std::move(other.one_);
    }
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = 0;
  }

  // Rebuilds the key index from the items' current keys.
  void Reindex() const {
    Index* index = this->index();
    if (index != nullptr) {
      // Kept even when unused: items may still report to its watch.
      index->watch.stale = false;
      index->first.clear();
      index->used = false;
    }
    if (size_ < kIndexThreshold) return;  // short lists are scanned: their keys need no watch
    if (index == nullptr) {
      spill_->index = std::make_unique<Index>();  // a list this long has a heap block
      index = spill_->index.get();
    }
    index->used = true;
    index->first.reserve(size_);
    for (const Item& item : *this) {
      KeyOf().Watch(*item, &index->watch);
      index->first.try_emplace(KeyOf()(*item), item.get());
    }
  }

  size_t FirstIndexOf(uint32_t key, size_t from) const {
    for (size_t i = from; i < size_; ++i) {
      if (KeyOf()(*items()[i]) == key) return i;
    }
    return size_;
  }

  size_t IndexOf(const T* item) const {
    for (size_t i = 0; i < size_; ++i) {
      if (items()[i].get() == item) return i;
    }
    return size_;
  }

  union {
    Item one_;      // the item while capacity_ <= 1
    Spill* spill_;  // owned while capacity_ > 1
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace zvxpp
