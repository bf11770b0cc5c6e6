// The 16-try lookup of a content request on keyed block lists of 10, 100 and
// 10,000 entries, against a plain linear scan doing the same 16 tries over a
// vector of the same blocks.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "container/block.h"
#include "ratio_reporter.h"

namespace {

using zvxpp::IndexedBlockList;
using zvxpp::KeyedBlockList;
using zvxpp::MakeFlag;
using zvxpp::ConfigPart;
using zvxpp::Block;

struct Query {
  uint32_t f1, f2, f3, f4;
};

constexpr size_t kQueries = 64;

// `size` entries with distinct four-part keys and, last, the catch-all key
// (any, any, any, 0). Half the queries name a stored key exactly; the other
// half name a language no entry has and fall through to try 16.
struct Fixture {
  explicit Fixture(size_t size) {
    auto key_of = [](size_t i) {
      return std::array<uint32_t, 4>{static_cast<uint32_t>(i % 11), static_cast<uint32_t>(i / 11 % 8),
                                     static_cast<uint32_t>(i / 88 % 8), static_cast<uint32_t>(i / 704)};
    };
    for (size_t i = 0; i + 1 < size; ++i) {
      auto k = key_of(i);
      Add(MakeFlag(k[0], k[1], k[2], k[3]));
    }
    Add(MakeFlag(255, 255, 255, 0));
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> position(0, size - 2);
    for (size_t q = 0; q < kQueries; ++q) {
      auto k = key_of(position(random));
      queries[q] = q % 2 == 0 ? Query{k[0], k[1], k[2], k[3]} : Query{200, k[1], k[2], k[3]};
    }
  }

  void Add(uint32_t flag) {
    keyed.Append(std::make_unique<Block>(1, flag));
    plain.push_back(std::make_unique<Block>(1, flag));
  }

  KeyedBlockList keyed;
  IndexedBlockList plain;
  std::array<Query, kQueries> queries{};
};

const Fixture& FixtureOf(size_t size) {
  static std::map<size_t, std::unique_ptr<Fixture>> fixtures;
  auto& fixture = fixtures[size];
  if (!fixture) fixture = std::make_unique<Fixture>(size);
  return *fixture;
}

const Block* LinearFind(const IndexedBlockList& list, uint32_t key) {
  for (const auto& block : list) {
    if (block->flag == key) return block.get();
  }
  return nullptr;
}

const Block* LinearFindFourPart(const IndexedBlockList& list, const Query& q) {
  for (uint32_t key : zvxpp::FourPartTryKeys(q.f1, q.f2, q.f3, q.f4)) {
    if (const Block* found = LinearFind(list, key)) return found;
  }
  return nullptr;
}

const Block* KeyedFindFourPart(const KeyedBlockList& list, const Query& q) {
  return ConfigPart::GetDataBase(list, q.f1, q.f2, q.f3, q.f4);
}

// Both lookups must pick the same entry, or the comparison means nothing.
void CheckSameAnswers(const Fixture& f) {
  for (const Query& q : f.queries) {
    const Block* keyed = KeyedFindFourPart(f.keyed, q);
    const Block* plain = LinearFindFourPart(f.plain, q);
    if (keyed == nullptr || plain == nullptr || keyed->flag != plain->flag) {
      std::fprintf(stderr, "lookups disagree\n");
      std::abort();
    }
  }
}

void BM_KeyedLookup16(benchmark::State& state) {
  const Fixture& f = FixtureOf(static_cast<size_t>(state.range(0)));
  CheckSameAnswers(f);
  size_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(KeyedFindFourPart(f.keyed, f.queries[q++ % kQueries]));
  }
}
BENCHMARK(BM_KeyedLookup16)->Arg(10)->Arg(100)->Arg(10000);

void BM_LinearScan16(benchmark::State& state) {
  const Fixture& f = FixtureOf(static_cast<size_t>(state.range(0)));
  size_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LinearFindFourPart(f.plain, f.queries[q++ % kQueries]));
  }
}
BENCHMARK(BM_LinearScan16)->Arg(10)->Arg(100)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  return zvxpp::bench::RunWithRatios(argc, argv,
                                     {{"BM_KeyedLookup16/10", "BM_LinearScan16/10"},
                                      {"BM_KeyedLookup16/100", "BM_LinearScan16/100"},
                                      {"BM_KeyedLookup16/10000", "BM_LinearScan16/10000"}});
}
