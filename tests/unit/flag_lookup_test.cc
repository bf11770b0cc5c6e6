/*
 * Tests flag packing and the wildcard lookup GetDataBase does over three-part and four-part keys.
 * MakeFlag puts its first part in bits 16–23, the second in bits 8–15, the third in bits 0–7 and
 * an optional fourth in bits 24–31. The value 255 in any of the first three parts acts as a
 * wildcard. Lookups try a fixed order of wildcard patterns and return the first block matching the
 * earliest pattern, whatever the list order.
 */
#include <gtest/gtest.h>

#include <array>

#include "container/block.h"

namespace zvxpp {
namespace {

TEST(FlagTest, CompositionSplitAndColours) {
  // 2 + (1 << 8) + (4 << 16) = 262402, so the first argument ends up in the third byte.
  EXPECT_EQ(MakeFlag(4, 1, 2), 262402u);
  uint32_t b1 = 0, b2 = 0, b3 = 0;
  SplitFlag(262402, b1, b2, b3);
  EXPECT_EQ((std::array<uint32_t, 3>{b1, b2, b3}), (std::array<uint32_t, 3>{4, 1, 2}));
  EXPECT_EQ(MakeFlag(2, 1, 0, 3), 50462976u);
  // Each part is masked to 8 bits, so 257 packs the same as 1.
  EXPECT_EQ(MakeFlag(257, 0, 0), MakeFlag(1, 0, 0));
  EXPECT_EQ(MakeFlag(0, 0, 0, 200), 200u << 24);  // unsigned, never negative
  // SwapRB exchanges bytes 0 and 2 and clears byte 3, as the 0xFF top byte in the second case
  // shows.
  EXPECT_EQ(SwapRB(0x000B1621u), 0x0021160Bu);
  EXPECT_EQ(SwapRB(0xFF0B1621u), 0x0021160Bu);
}

// Block i gets length i + 1, so Found can report which stored key a lookup reached.
KeyedBlockList ListWithKeys(const std::vector<uint32_t>& keys) {
  KeyedBlockList list;
  for (size_t i = 0; i < keys.size(); ++i) {
    list.Append(std::make_unique<Block>(static_cast<uint32_t>(i + 1), keys[i]));
  }
  return list;
}

// Which stored key a lookup reaches, identified by its position in the list.
int Found(const Block* block) { return block == nullptr ? 0 : static_cast<int>(block->len()); }

TEST(ThreePartLookupTest, EveryTryInOrder) {
  const uint32_t f1 = 2, f2 = 1, f3 = 0, a = 255;
  // The keys of tries 1..8; with keys t..8 stored, try t must win.
  const std::vector<uint32_t> tries = {MakeFlag(f1, f2, f3), MakeFlag(a, f2, f3), MakeFlag(f1, a, f3),
                                       MakeFlag(f1, f2, a),  MakeFlag(a, a, f3),  MakeFlag(f1, a, a),
                                       MakeFlag(a, f2, a),   MakeFlag(a, a, a)};
  for (size_t t = 0; t < tries.size(); ++t) {
    // The list holds tries[7] down to tries[t], so the winning key is stored last. A lookup that
    // took the first list match would fail every case after the first.
    std::vector<uint32_t> stored(tries.rbegin(), tries.rend() - static_cast<std::ptrdiff_t>(t));
    KeyedBlockList list = ListWithKeys(stored);
    EXPECT_EQ(ConfigPart::GetDataBase(list, f1, f2, f3)->flag, tries[t]) << "try " << t + 1;
  }
  // Part 3 differs and no stored part is 255, so no pattern matches.
  KeyedBlockList unrelated = ListWithKeys({MakeFlag(3, 1, 0)});
  EXPECT_EQ(ConfigPart::GetDataBase(unrelated, f1, f2, f3), nullptr);
}

// The four-part lookup has 16 patterns. From the fifth on, some of them replace the fourth part
// with 0.
TEST(FourPartLookupTest, EveryTryInOrder) {
  const uint32_t f1 = 2, f2 = 1, f3 = 0, f4 = 3, a = 255;
  const std::vector<uint32_t> tries = {
      MakeFlag(f1, f2, f3, f4), MakeFlag(a, f2, f3, f4), MakeFlag(f1, a, f3, f4), MakeFlag(f1, f2, a, f4),
      MakeFlag(f1, f2, f3, 0),  MakeFlag(a, a, f3, f4),  MakeFlag(f1, a, a, f4),  MakeFlag(f1, f2, a, 0),
      MakeFlag(a, f2, a, f4),   MakeFlag(f1, a, f3, 0),  MakeFlag(a, f2, f3, 0),  MakeFlag(a, a, a, f4),
      MakeFlag(a, a, f3, 0),    MakeFlag(a, f2, a, 0),   MakeFlag(f1, a, a, 0),   MakeFlag(a, a, a, 0)};
  for (size_t t = 0; t < tries.size(); ++t) {
    std::vector<uint32_t> stored(tries.rbegin(), tries.rend() - static_cast<std::ptrdiff_t>(t));
    KeyedBlockList list = ListWithKeys(stored);
    EXPECT_EQ(ConfigPart::GetDataBase(list, f1, f2, f3, f4)->flag, tries[t]) << "try " << t + 1;
  }
}

TEST(FourPartLookupTest, WildcardsAndTheFourthPart) {
  // A fourth part of 3 falls back to 0 and matches the all-wildcard key. A stored fourth part of
  // 255 is no wildcard: it only answers a query whose fourth part is 255.
  KeyedBlockList fallback = ListWithKeys({MakeFlag(255, 255, 255, 0)});
  EXPECT_NE(ConfigPart::GetDataBase(fallback, 2, 1, 0, 3), nullptr);
  KeyedBlockList any_fourth = ListWithKeys({MakeFlag(255, 255, 255, 255)});
  EXPECT_EQ(ConfigPart::GetDataBase(any_fourth, 2, 1, 0, 3), nullptr);
  EXPECT_NE(ConfigPart::GetDataBase(any_fourth, 2, 1, 0, 255), nullptr);
  // A fourth part of 200 packs into the high byte and matches its own key exactly, ahead of the
  // fallback to 0.
  KeyedBlockList high = ListWithKeys({MakeFlag(2, 1, 0, 0), MakeFlag(2, 1, 0, 200)});
  EXPECT_EQ(Found(ConfigPart::GetDataBase(high, 2, 1, 0, 200)), 2);
  // Three-byte keys answer a non-zero fourth part from try 5 on.
  KeyedBlockList three_byte = ListWithKeys({MakeFlag(255, 1, 0), MakeFlag(2, 1, 0)});
  // MakeFlag(2, 1, 0) is the fifth pattern (f1, f2, f3, 0), which comes before the eleventh (a,
  // f2, f3, 0). So block 2 wins even though it is listed second.
  EXPECT_EQ(Found(ConfigPart::GetDataBase(three_byte, 2, 1, 0, 7)), 2);
}

// Among equal keys the earlier block answers. Deleting removes only that one, which exposes the
// second.
TEST(FourPartLookupTest, DuplicateKeysAnswerTheFirstEvenAfterDeletion) {
  KeyedBlockList list = ListWithKeys({MakeFlag(1, 1, 1, 1), MakeFlag(1, 1, 1, 1)});
  EXPECT_EQ(Found(ConfigPart::GetDataBase(list, 1, 1, 1, 1)), 1);
  ConfigPart::DelFlagData(list, MakeFlag(1, 1, 1, 1));
  EXPECT_EQ(Found(ConfigPart::GetDataBase(list, 1, 1, 1, 1)), 2);
}

}  // namespace
}  // namespace zvxpp
