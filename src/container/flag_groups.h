// Lists of groups keyed by a composed flag: custom texts, timers and icons
// of a window keep an item list under each flag, the HD font lists keep one
// text block under each flag. Several groups may carry the same flag; a
// lookup answers the first in list order.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "container/keyed_list.h"

namespace zvxpp {

template <class V>
struct FlagGroup {
  template <class... Args>
  explicit FlagGroup(uint32_t key_flag, Args&&... args) : flag(key_flag), value(std::forward<Args>(args)...) {}

  KeyField<uint32_t> flag;
  V value;
};

template <class V>
struct FlagGroupKey {
  uint32_t operator()(const FlagGroup<V>& group) const { return group.flag; }
  void Watch(FlagGroup<V>& group, KeyWatch* watch) const { group.flag.Watch(watch); }
};

template <class V>
using FlagGroupList = KeyedList<FlagGroup<V>, FlagGroupKey<V>>;

// Flag names as the authoring side lists them: decimal texts of the flags.
using NameList = std::vector<std::u16string>;

std::u16string FlagName(uint32_t flag);

// Appends to `dList` the name of every flag of `sList` that `dList` does not
// hold yet, in `sList` order.
template <class T, class KeyOf>
void AppendFlagNames(NameList& dest_list, const KeyedList<T, KeyOf>& source_list) {
  std::unordered_set<std::u16string> held(dest_list.begin(), dest_list.end());
  for (const auto& item : source_list) {
    std::u16string name = FlagName(KeyOf()(*item));
    if (held.insert(name).second) dest_list.push_back(std::move(name));
  }
}

}  // namespace zvxpp
