// The node walks visit the keys of one position in a fixed order: rounds 1
// to a bound outermost, numbers 1 to the bound inside. A grid lists, once,
// the nodes that hold such keys in that order, so a walk touches the nodes
// there are instead of looking up every key (up to 255 x 255 per walk).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "container/node_base.h"

namespace zvxpp {

template <class Node>
class NodeGrid {
 public:
  // The nodes of `list` at `position` (taken modulo 256, as keys hold it)
  // whose round and number lie in 1..bound; of several with one key, the
  // first in list order, which is the one a lookup of the key answers.
  NodeGrid(const NodeList<Node>& list, uint32_t position, uint32_t bound) {
    for (const auto& node : list) {
      if (node->Pos() == (position & 0xFF) && InRange(node->Round(), bound) && InRange(node->Num(), bound)) {
        nodes_.push_back(node.get());
      }
    }
    // Stable: among nodes of one key the first in list order stays first.
    std::stable_sort(nodes_.begin(), nodes_.end(), [](const Node* a, const Node* b) { return a->Flag() < b->Flag(); });
    nodes_.erase(std::unique(nodes_.begin(), nodes_.end(),
                             [](const Node* a, const Node* b) { return a->Flag() == b->Flag(); }),
                 nodes_.end());
  }

  // Every listed node in walk order.
  std::span<Node* const> All() const { return nodes_; }

  // The listed nodes of round `round`, by number.
  std::span<Node* const> Round(uint32_t round) const {
    auto first = std::partition_point(nodes_.begin(), nodes_.end(), [&](const Node* n) { return n->Round() < round; });
    auto last = std::partition_point(first, nodes_.end(), [&](const Node* n) { return n->Round() <= round; });
    return {first, last};
  }

 private:
  static bool InRange(uint32_t part, uint32_t bound) { return part >= 1 && part <= bound; }

  std::vector<Node*> nodes_;  // by key, one per key
};

// Visits the places of one round in number order: `visit(number, node)` for
// every node of `nodes` (one round of a grid) and, when `gaps` is set, also
// `visit(number, nullptr)` for each number of 1..bound without one. Stops
// at the first place for which `visit` returns true, and returns whether it
// did.
template <class Node, class Visit>
bool VisitRound(std::span<Node* const> nodes, uint32_t bound, bool gaps, Visit&& visit) {
  uint32_t next = 1;  // the first number not visited
  for (Node* node : nodes) {
    const uint32_t number = node->Num();
    for (; gaps && next < number; ++next) visit(next, nullptr);
    if (visit(number, node)) return true;
    next = number + 1;
  }
  for (; gaps && next <= bound; ++next) visit(next, nullptr);
  return false;
}

}  // namespace zvxpp
