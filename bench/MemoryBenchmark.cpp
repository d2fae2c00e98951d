// Heap bytes held per card read. This binary replaces the global operator new
// and delete to count the bytes asked for; nothing else is measured here, so
// the counting costs no other figure anything.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

#include "BenchSupport.h"
#include "Card.h"
#include "CardList.h"

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> liveBlocks{0};

// Each block starts with its size, padded so the caller's part keeps the
// alignment operator new promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveBytes += static_cast<std::int64_t>(size);
  ++liveBlocks;
  return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  liveBytes -= static_cast<std::int64_t>(*static_cast<std::size_t*>(block));
  --liveBlocks;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept {
  Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  Release(pointer);
}

namespace {

// Arguments: the number of cards, and the length of every line in bytes.
void BM_BytesPerCard(benchmark::State& state) {
  const auto cards = static_cast<std::uint64_t>(state.range(0));
  const auto lineLength = static_cast<std::size_t>(state.range(1));
  TempDir dir;
  const std::string path = WriteDeck(dir, "deck.txt", cards, lineLength);
  DiscardBuf sink;
  std::ostream out(&sink);
  std::int64_t heldBytes = 0;
  std::int64_t heldBlocks = 0;
  for (auto _ : state) {
    CardList deck(0);
    const std::int64_t bytesBefore = liveBytes;
    const std::int64_t blocksBefore = liveBlocks;
    if (deck.ReadRawDeck(path, out) != 0 ||
        static_cast<std::uint64_t>(deck.count) != cards) {
      state.SkipWithError("deck was not read whole");
      break;
    }
    heldBytes = liveBytes - bytesBefore;
    heldBlocks = liveBlocks - blocksBefore;
  }
  const auto n = static_cast<double>(cards);
  state.counters["bytes/card"] = static_cast<double>(heldBytes) / n;
  state.counters["allocs/card"] = static_cast<double>(heldBlocks) / n;
  state.counters["name_bytes"] =
      static_cast<double>(std::min(lineLength, CardList::kNameLimit));
  state.counters["sizeof(Card)"] = sizeof(Card);
  state.counters["inline_capacity"] =
      static_cast<double>(std::string().capacity());
}

// Short names stay inside std::string; 39 bytes is the longest name kept;
// a 200-byte line must hold no more than a 39-byte one.
BENCHMARK(BM_BytesPerCard)
    ->ArgsProduct({{60, 100000}, {8, 15, 16, 39, 200}})
    ->ArgNames({"cards", "line"})
    ->Iterations(3);

}  // namespace
