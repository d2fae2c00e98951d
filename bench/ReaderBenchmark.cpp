// Reading a deck file against a bare std::getline loop over the same file;
// the ratio of their rates is the reader's own cost.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include "BenchSupport.h"
#include "Card.h"
#include "CardList.h"

namespace {

// Writes each size's deck once, on first use, so a filtered run writes only
// the decks it reads.
const std::string& DeckOfLines(std::int64_t lines) {
  static TempDir dir;
  static std::map<std::int64_t, std::string> paths;
  auto found = paths.find(lines);
  if (found == paths.end()) {
    found =
        paths
            .emplace(lines,
                     WriteDeck(dir, "deck-" + std::to_string(lines) + ".txt",
                               static_cast<std::uint64_t>(lines)))
            .first;
  }
  return found->second;
}

void BM_ReadRawDeck(benchmark::State& state) {
  const std::string& path = DeckOfLines(state.range(0));
  DiscardBuf sink;
  std::ostream out(&sink);
  for (auto _ : state) {
    CardList deck(0);
    if (deck.ReadRawDeck(path, out) != 0) {
      state.SkipWithError("deck file could not be read");
      break;
    }
    benchmark::DoNotOptimize(deck.tail);
    // Releasing the cards is not reading them.
    state.PauseTiming();
    CardList::DeleteCards(deck.head);
    deck.head = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_GetlineBaseline(benchmark::State& state) {
  const std::string& path = DeckOfLines(state.range(0));
  std::int64_t lines = 0;
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  if (lines != state.iterations() * state.range(0)) {
    state.SkipWithError("baseline read a different number of lines");
  }
  state.SetItemsProcessed(lines);
  state.SetComplexityN(state.range(0));
}

// The baseline plus the work the reader must do besides reading: a card per
// line and a flushed echo of it. What the reader costs beyond this is its own.
// The loop copies the reader's append and echo on purpose: calling the reader
// would time the reader against itself.
void BM_GetlineCardsEcho(benchmark::State& state) {
  const std::string& path = DeckOfLines(state.range(0));
  DiscardBuf sink;
  std::ostream out(&sink);
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    Card* head = nullptr;
    Card* tail = nullptr;
    while (std::getline(file, line)) {
      auto* card = new Card(line);
      out << card->name << std::endl;
      if (head == nullptr) {
        head = card;
      } else {
        tail->next = card;
      }
      tail = card;
    }
    benchmark::DoNotOptimize(tail);
    state.PauseTiming();
    CardList::DeleteCards(head);
    state.ResumeTiming();
  }
  if (sink.lines !=
      static_cast<std::uint64_t>(state.iterations() * state.range(0))) {
    state.SkipWithError("echoed a different number of lines");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// The same deck sizes for the reader and both baselines.
void LineCounts(benchmark::internal::Benchmark* bench) {
  for (const std::int64_t lines : {1000, 100000, 1000000}) bench->Arg(lines);
  bench->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_ReadRawDeck)->Apply(LineCounts);
BENCHMARK(BM_GetlineBaseline)->Apply(LineCounts);
BENCHMARK(BM_GetlineCardsEcho)->Apply(LineCounts);

}  // namespace
