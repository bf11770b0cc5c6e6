// Checks a family of Get/Del entry operations of a container object: each
// Get creates a missing entry of its list's length (0xFF bytes) only when
// asked to, and each Del removes it again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "container/block.h"

namespace zvxpp::testing {

template <class T>
struct EntryAccessCase {
  Block* (T::*get)(uint32_t, bool);
  void (T::*del)(uint32_t);
  KeyedBlockList T::*list;
  uint32_t len;
};

template <class T>
void ExpectEntryAccess(T& object, std::initializer_list<EntryAccessCase<T>> cases, uint32_t flag) {
  for (const auto& c : cases) {
    KeyedBlockList& list = object.*c.list;
    EXPECT_EQ((object.*c.get)(flag, false), nullptr);
    Block* created = (object.*c.get)(flag, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->data, std::vector<uint8_t>(c.len, 0xFF));
    EXPECT_EQ((object.*c.get)(flag, true), created) << "no second entry";
    EXPECT_EQ(&list[0], created);
    (object.*c.del)(flag);
    EXPECT_TRUE(list.empty());
  }
}

}  // namespace zvxpp::testing
