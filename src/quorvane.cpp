#include <cstdint>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "Card.h"
#include "CardList.h"
#include "WinConsole.h"

namespace {

// Asks for one player's deck, reads it into deck and shuffles its cards into
// shuffled, which then holds them all. Returns false when the deck was not
// found, which ends the run.
bool TakeDeck(const char* prompt, std::int32_t player, std::string& fileName,
              std::unique_ptr<CardList>& deck,
              std::unique_ptr<CardList>& shuffled) {
  std::cout << prompt << std::flush;
  std::cin >> fileName;
  deck = std::make_unique<CardList>(player);
  if (deck->ReadRawDeck(fileName) != 0) {
    std::cout << "  --Deck not found" << std::endl;
    HoldWindowForReading();
    return false;
  }
  std::cout << "  --Deck accepted" << std::endl;

  shuffled = std::make_unique<CardList>(player);
  const auto seed = static_cast<int>(std::time(nullptr));
  shuffled->head = CardList::ShuffleList(deck->head, seed, deck->count);
  deck->head = nullptr;
  deck->tail = nullptr;
  return true;
}

// Reads lines until one is exactly "q". The end of input ends the wait too,
// since no "q" can follow it.
void WaitForQuit(std::string& quitLine) {
  while (quitLine != "q") {
    if (!std::getline(std::cin, quitLine)) return;
    // "q" ended by a carriage return quits on every platform.
    if (!quitLine.empty() && quitLine.back() == '\r') quitLine.pop_back();
  }
}

}  // namespace

int main() {
  SetUpConsole();
  std::cout << "Quorvane 1.1" << std::endl << std::endl;

  std::string firstFileName;
  std::string secondFileName;
  std::string quitLine;
  // Every list is released on every ending, the early ones included.
  std::unique_ptr<CardList> firstDeck;
  std::unique_ptr<CardList> firstShuffled;
  std::unique_ptr<CardList> secondDeck;
  std::unique_ptr<CardList> secondShuffled;
  if (!TakeDeck("Mishra's deck: ", 0, firstFileName, firstDeck,
                firstShuffled)) {
    return 0;
  }
  if (!TakeDeck("Urza's deck: ", 1, secondFileName, secondDeck,
                secondShuffled)) {
    return 0;
  }
  WaitForQuit(quitLine);

  firstDeck.reset();
  secondDeck.reset();
  firstShuffled.reset();
  secondShuffled.reset();
  return 0;
}
