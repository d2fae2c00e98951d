// The shuffle without its pauses: what is left is the walk, the relinking and
// the trace, which lists both piles twice a step and so grows as n squared.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Card.h"
#include "CardList.h"
#include "TestSupport.h"

namespace {

void BM_ShuffleUnpaced(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<std::string> names;
  for (std::int32_t i = 1; i <= n; ++i) {
    names.push_back(CardName(static_cast<std::uint64_t>(i)));
  }
  Card* chain = Chain(names);
  DiscardBuf sink;
  std::ostream out(&sink);
  const Pause noPause = [](std::chrono::milliseconds) {};
  int seed = 1;
  // Each shuffle's result is the next one's deck, so no iteration rebuilds a
  // chain.
  for (auto _ : state) {
    chain = CardList::ShuffleList(chain, seed++, n, out, noPause);
    benchmark::DoNotOptimize(chain);
  }
  CardList::DeleteCards(chain);

  const auto steps = static_cast<double>(state.iterations()) * n;
  state.SetItemsProcessed(static_cast<std::int64_t>(sink.lines));
  state.counters["steps"] =
      benchmark::Counter(steps, benchmark::Counter::kIsRate);
  state.counters["lines/step"] = static_cast<double>(sink.lines) / steps;
  state.SetComplexityN(n);
}

BENCHMARK(BM_ShuffleUnpaced)
    ->Arg(40)
    ->Arg(60)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNSquared);

}  // namespace
