/*
 * Checks NodeGrid, built from a NodeList for one position and a bound, against plain Find lookups
 * of every number of a round. For each position and bound, Round(r) must be empty outside
 * 1..bound. VisitRound must report the same numbers and nodes as the lookups, with null places for
 * missing numbers when gaps is set. All() must hold the found nodes of rounds 1 to bound in
 * visiting order.
 */
#include "engine/node_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "container/hd_node.h"
#include "container/node.h"

namespace zvxpp {
namespace {

using Place = std::pair<uint32_t, const void*>;  // number, node (null: none)

// A list with repeated keys, keys outside 1..bound (0 and 255) and several
// positions, long enough to be indexed.
template <class Node>
NodeList<Node> MixedList() {
  NodeList<Node> list;
  // A fixed seed and a linear congruential step make the list the same on every run, so a failure
  // repeats.
  uint32_t seed = 7;
  for (int i = 0; i < 60; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t position = std::vector<uint32_t>{2, 3, 4, 8}[(seed >> 8) % 4];
    const uint32_t round = (seed >> 12) % 7;
    // When the three-bit value is 7 the number is 255; otherwise it is 0 to 6. Numbers 0 and 255
    // and repeated keys therefore all occur.
    const uint32_t number = (seed >> 20) % 8 == 7 ? 255 : (seed >> 20) % 7;
    auto node = std::make_unique<Node>();
    node->SetFlag(MakeFlag(position, round, number));
    list.Append(std::move(node));
  }
  return list;
}

// What the walks did before the grid: a lookup of every key of the round.
template <class Node>
std::vector<Place> LookedUp(const NodeList<Node>& list, uint32_t position, uint32_t round, uint32_t bound, bool gaps) {
  std::vector<Place> places;
  for (uint32_t number = 1; number <= bound; ++number) {
    const Node* node = list.Find(MakeFlag(position, round, number));
    // Without gaps only found nodes are listed; with gaps every number 1..bound appears, with null
    // where Find found nothing.
    if (node != nullptr || gaps) places.emplace_back(number, node);
  }
  return places;
}

template <class Node>
void ExpectVisitsWhatLookupsFind() {
  const NodeList<Node> list = MixedList<Node>();
  // Positions 9 and 260 never occur in the list, so their rounds hold nothing but gaps.
  for (uint32_t position : {2u, 3u, 4u, 8u, 9u, 260u}) {
    for (uint32_t bound : {0u, 1u, 4u, 6u, 60u}) {
      const NodeGrid<Node> grid(list, position, bound);
      std::vector<Place> all;
      for (uint32_t round = 0; round <= 8; ++round) {
        // Round 0 is excluded even though the list holds round-0 nodes, and bound 0 leaves every
        // round empty.
        if (round < 1 || round > bound) {
          EXPECT_TRUE(grid.Round(round).empty());
          continue;
        }
        for (bool gaps : {false, true}) {
          SCOPED_TRACE(testing::Message() << "position " << position << " bound " << bound << " round " << round
                                          << (gaps ? " with gaps" : ""));
          std::vector<Place> visited;
          // The visitor always returns false, so the walk covers the whole round and VisitRound
          // reports that nothing was accepted.
          EXPECT_FALSE(VisitRound(grid.Round(round), bound, gaps, [&](uint32_t number, Node* node) {
            visited.emplace_back(number, node);
            return false;
          }));
          EXPECT_EQ(visited, LookedUp(list, position, round, bound, gaps));
          if (!gaps) all.insert(all.end(), visited.begin(), visited.end());
        }
      }
      // All() holds only found nodes, round by round in number order, with no gap entries.
      ASSERT_EQ(grid.All().size(), all.size());
      for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(grid.All()[i], all[i].second);
    }
  }
}

TEST(NodeGridTest, VisitsWhatLookupsOfEveryKeyFind) {
  ExpectVisitsWhatLookupsFind<PmNode>();
  ExpectVisitsWhatLookupsFind<HdNode>();
}

TEST(NodeGridTest, VisitStopsAtTheFirstPlaceAccepted) {
  NodeList<PmNode> list;
  for (uint32_t number : {3u, 1u, 5u}) {
    auto node = std::make_unique<PmNode>();
    node->SetFlag(MakeFlag(4, 1, number));
    list.Append(std::move(node));
  }
  const NodeGrid<PmNode> grid(list, 4, 5);
  std::vector<uint32_t> numbers;
  // The nodes were appended as 3, 1, 5, yet the walk visits 1, 2, 3. It follows number order,
  // reports 2 as a gap and stops with true at the first accepted place.
  EXPECT_TRUE(VisitRound(grid.Round(1), 5, true, [&](uint32_t number, PmNode*) {
    numbers.push_back(number);
    return number == 3;
  }));
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zvxpp
