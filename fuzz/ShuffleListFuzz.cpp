// Shuffles a deck read from the input bytes with a seed taken from them, and
// checks that the result holds every card of the deck exactly once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>

#include "Card.h"
#include "CardList.h"
#include "TempDir.h"
#include "TestSupport.h"

namespace {

// Each step lists the whole deck, so a longer deck only slows the search.
constexpr std::int32_t kMaxCards = 64;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "shuffle broke: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const TempDir dir;
  int seed = 0;
  if (size < sizeof(seed)) return 0;
  std::memcpy(&seed, data, sizeof(seed));
  const std::string path =
      dir.Write("deck.txt",
                std::string(reinterpret_cast<const char*>(data) + sizeof(seed),
                            size - sizeof(seed)));

  CardList deck(0);
  DiscardStream discard;
  Check(deck.ReadRawDeck(path, discard) == 0, "a written file was not read");
  if (deck.count > kMaxCards) return 0;
  std::map<const Card*, std::string> before;
  for (const Card* card = deck.head; card != nullptr; card = card->next) {
    before[card] = card->name;
  }

  std::int32_t pauses = 0;
  CardList shuffled(0);
  shuffled.head = CardList::ShuffleList(
      deck.head, seed, deck.count, discard,
      [&pauses](std::chrono::milliseconds pause) {
        Check(pause == CardList::kStepPause, "wrong pause");
        ++pauses;
      });
  deck.head = nullptr;
  deck.tail = nullptr;

  std::map<const Card*, std::string> after;
  for (const Card* card = shuffled.head; card != nullptr; card = card->next) {
    Check(after.emplace(card, card->name).second, "a card is met twice");
    Check(after.size() <= before.size(), "the chain does not end");
  }
  Check(after == before, "the result is not a permutation of the deck");
  Check(pauses == deck.count, "not one pause per card");
  return 0;
}
