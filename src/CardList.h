#ifndef QUORVANE_CARDLIST_H_
#define QUORVANE_CARDLIST_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>

#include "ByteStreams.h"
#include "Card.h"
#include "Unicode.h"

// Waits the time given; the driver hands in the platform's sleep, a test one
// that records each pause.
using Pause = std::function<void(std::chrono::milliseconds)>;

// A deck held as a singly linked chain. The list owns the chain from head;
// every card is in exactly one chain at a time.
//
// A list is filled in one of two ways. ReadRawDeck fills a deck list: head,
// tail and count then describe its chain. The driver keeps a shuffle's result
// in a second list by setting head alone, so a shuffled list has tail null
// and count 0, and the deck list it came from is emptied (head and tail
// null). No operation here reads tail or count of a list it did not fill.
class CardList {
 public:
  static constexpr std::int32_t kShortDeck = 40;
  static constexpr std::size_t kNameLimit = 39;
  static constexpr std::chrono::milliseconds kStepPause{301};

  explicit CardList(std::int32_t playerIndex);
  CardList(const CardList&) = delete;  // Two owners would free each card twice.
  CardList& operator=(const CardList&) = delete;
  // Releases the chain from head.
  virtual ~CardList();

  // Reads the file named fileName into the list as ReadCardsFrom reads a
  // source, with the same output to out and the lead bytes of the platform's
  // ANSI code page (IsAnsiLeadByte), and returns ReadCardsFrom's result.
  // Returns -1 at once, printing nothing and leaving the list unchanged, when
  // the file cannot be opened (a name holding a NUL, or any name DeckFile does
  // not open).
  // REQUIRES: the list is empty, as a freshly made one is.
  std::int32_t ReadRawDeck(std::string fileName, std::ostream& out = std::cout);

  // Appends one card per line of source, the lines split into names as
  // DeckLineReader in CardList.cpp says, a deck saved as UTF-16 read as its
  // UTF-8, and echoes each name to out as soon as its line has arrived.
  // isLeadByte tells the lead bytes of a double-byte ANSI code page, which
  // the cut keeps whole in a name that is not UTF-8; null for none. Then warns
  // if fewer than kShortDeck cards were read, stores their number in count and
  // writes "cards read: " and it. Returns 0; or -1 when a read fails or out
  // fails, and then the cards read so far stay in the chain, count stays 0 and
  // neither report line is printed. Once out fails, nothing more is read.
  // REQUIRES: the list is empty, as a freshly made one is.
  std::int32_t ReadCardsFrom(const ByteSource& source,
                             std::ostream& out = std::cout,
                             LeadByteTest isLeadByte = nullptr);

  // Writes the name of each card from first to the end of its chain, one line
  // each. Writes nothing for a null first.
  static void PrintList(const Card* first, std::ostream& out = std::cout);

  // Releases first and every card after it.
  static void DeleteCards(Card* first);

  // Seeds rand() with seed and moves count cards of the chain from source,
  // one random pick per step, onto the end of a new chain, tracing every step
  // to out and pausing kStepPause after it. Returns the new chain's first
  // card, or null when count is 0 or less. Given the chain's length, as a
  // read deck's count is, it moves every card and the new chain owns them
  // all. Should the chain end before count cards have moved, the shuffle ends
  // with it. Should out fail, the shuffle ends after that step, without its
  // pause, and the cards not yet moved follow the new chain's last card, so
  // that it still owns them all.
  static Card* ShuffleList(Card* source, int seed, std::int32_t count,
                           std::ostream& out, const Pause& pause);

  Card* head = nullptr;  // Null when the list holds no cards.
  // The reader's append point: set by ReadCardsFrom, and cleared by the driver
  // when it empties the list.
  Card* tail = nullptr;
  // Whose list this is: 0 for the first player, 1 for the second. The driver
  // reads it: the first player's file name starts the input, and a shuffled
  // list is its deck's player's.
  std::int32_t player;
  std::int32_t count = 0;  // Cards read by ReadCardsFrom; 0 until it succeeds.
};

#endif  // QUORVANE_CARDLIST_H_
