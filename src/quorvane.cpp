#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "Card.h"
#include "CardList.h"
#include "DriverInput.h"
#include "Platform.h"

namespace {

// Asks for one player's deck and reads it into deck. Returns true when the
// deck was accepted; false when the run ends here: the deck was not found,
// or standard output failed.
bool AskForDeck(const char* prompt, CardList& deck) {
  std::cout << prompt << std::flush;
  if (!std::cout) return false;
  std::string fileName;
  // The first player's name is the first thing read.
  const bool nameFits = ReadFileName(*std::cin.rdbuf(), fileName,
                                     deck.player == 0, QuotesEncloseNames());
  if (!nameFits || deck.ReadRawDeck(fileName) != 0) {
    std::cout << "  --Deck not found" << std::endl;
    if (std::cout) HoldWindowForReading();
    return false;
  }
  std::cout << "  --Deck accepted" << std::endl;
  return static_cast<bool>(std::cout);
}

// Shuffles the cards of deck, seeded by the calendar clock, into a new list
// of the same player, which then holds them all; deck is left empty.
std::unique_ptr<CardList> ShuffleIntoNewList(CardList& deck) {
  auto shuffled = std::make_unique<CardList>(deck.player);
  const auto seed = static_cast<int>(std::time(nullptr));
  shuffled->head =
      CardList::ShuffleList(deck.head, seed, deck.count, std::cout, SleepFor);
  deck.head = nullptr;
  deck.tail = nullptr;
  return shuffled;
}

// Returns 0 when standard output took the whole transcript and standard
// input was read without error. Otherwise says why on standard error, as a
// script needs to know, and returns 1. When both failed the write error is
// told: it is the one that lost the transcript.
int ReportStreamFailures() {
  const auto fail = [](const char* what, const std::string& reason) {
    WriteErrorLine(std::string("quorvane: ") + what + ": " + reason + "\n");
    return 1;
  };
  if (!std::cout) return fail("write error", OutputError());
  const std::string inputError = InputError();
  if (!inputError.empty()) return fail("read error", inputError);
  return 0;
}

}  // namespace

int main() {
  SetUpStandardStreams();
  std::cout << "Quorvane " QUORVANE_VERSION << std::endl << std::endl;

  // Released as their scope ends, on every ending, in the reverse order of
  // declaration: first deck, second deck, first shuffled, second shuffled.
  std::unique_ptr<CardList> secondShuffled;
  std::unique_ptr<CardList> firstShuffled;
  std::unique_ptr<CardList> secondDeck;
  std::unique_ptr<CardList> firstDeck;
  if (!std::cout) return ReportStreamFailures();

  firstDeck = std::make_unique<CardList>(0);
  if (!AskForDeck("Mishra's deck: ", *firstDeck)) return ReportStreamFailures();
  firstShuffled = ShuffleIntoNewList(*firstDeck);

  secondDeck = std::make_unique<CardList>(1);
  if (!AskForDeck("Urza's deck: ", *secondDeck)) return ReportStreamFailures();
  secondShuffled = ShuffleIntoNewList(*secondDeck);

  WaitForQuit(*std::cin.rdbuf());
  return ReportStreamFailures();
}
