#include <cctype>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "Card.h"
#include "CardList.h"
#include "Platform.h"
#include "Unicode.h"

namespace {

// The most of a file name that is held: a longer word is read through and is
// no deck, so that endless input cannot fill memory. Linux refuses paths of
// this length itself; Windows opens longer ones, so the bound is ours.
constexpr std::size_t kFileNameLimit = 4096;

// Reads one white-space-delimited word from in into word, as operator>>
// does: leading white space is skipped and the white space after the word
// stays unread. At the start of the input, a UTF-8 byte order mark is first
// passed over: an editor saves a names file "with BOM", and the mark is no
// part of the first name. Returns false when the word is longer than
// kFileNameLimit; it is then read to its end without being held.
bool ReadFileName(std::streambuf& in, std::string& word, bool atInputStart) {
  using Traits = std::streambuf::traits_type;
  const auto isSpace = [](Traits::int_type c) {
    return std::isspace(static_cast<unsigned char>(Traits::to_char_type(c))) !=
           0;
  };
  word.clear();
  Traits::int_type c = in.sgetc();
  if (atInputStart) {
    std::size_t matched = 0;
    while (matched < kUtf8ByteOrderMark.size() &&
           Traits::eq_int_type(
               c, Traits::to_int_type(kUtf8ByteOrderMark[matched]))) {
      ++matched;
      c = in.snextc();
    }
    // Bytes that began no whole mark begin the name.
    if (matched < kUtf8ByteOrderMark.size()) {
      word = kUtf8ByteOrderMark.substr(0, matched);
    }
  }
  while (word.empty() && !Traits::eq_int_type(c, Traits::eof()) && isSpace(c)) {
    c = in.snextc();
  }
  bool fits = true;
  while (!Traits::eq_int_type(c, Traits::eof()) && !isSpace(c)) {
    if (word.size() < kFileNameLimit) {
      word += Traits::to_char_type(c);
    } else {
      fits = false;
    }
    c = in.snextc();
  }
  if (!fits) word.clear();
  return fits;
}

// Asks for one player's deck and reads it into deck. Returns true when the
// deck was accepted; false when the run ends here: the deck was not found,
// or standard output failed.
bool ReadDeck(const char* prompt, CardList& deck) {
  std::cout << prompt << std::flush;
  if (!std::cout) return false;
  std::string fileName;
  // The first player's name is the first thing read.
  const bool nameFits =
      ReadFileName(*std::cin.rdbuf(), fileName, deck.player == 0);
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
std::unique_ptr<CardList> ShuffleDeck(CardList& deck) {
  auto shuffled = std::make_unique<CardList>(deck.player);
  const auto seed = static_cast<int>(std::time(nullptr));
  shuffled->head =
      CardList::ShuffleList(deck.head, seed, deck.count, std::cout, SleepFor);
  deck.head = nullptr;
  deck.tail = nullptr;
  return shuffled;
}

// Reads lines until one is exactly "q", holding only the first bytes of
// each: enough to tell "q" and "q\r" from every longer line. The end of input
// ends the wait too, since no "q" can follow it.
void WaitForQuit() {
  using Traits = std::streambuf::traits_type;
  constexpr std::size_t kHeld = 3;
  std::streambuf& in = *std::cin.rdbuf();
  std::string line;
  do {
    line.clear();
    std::size_t length = 0;
    Traits::int_type c = in.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return;
    for (; !Traits::eq_int_type(c, Traits::eof()) &&
           !Traits::eq_int_type(c, Traits::to_int_type('\n'));
         c = in.sbumpc()) {
      if (++length <= kHeld) line += Traits::to_char_type(c);
    }
    // "q" ended by a carriage return quits on every platform.
    if (length == line.size() && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
  } while (line != "q");
}

// Returns 0 when standard output took the whole transcript and standard
// input was read without error. Otherwise says why on standard error, as a
// script needs to know, and returns 1. When both failed the write error is
// told: it is the one that lost the transcript.
int ExitStatus() {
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
  if (!std::cout) return ExitStatus();

  firstDeck = std::make_unique<CardList>(0);
  if (!ReadDeck("Mishra's deck: ", *firstDeck)) return ExitStatus();
  firstShuffled = ShuffleDeck(*firstDeck);

  secondDeck = std::make_unique<CardList>(1);
  if (!ReadDeck("Urza's deck: ", *secondDeck)) return ExitStatus();
  secondShuffled = ShuffleDeck(*secondDeck);

  WaitForQuit();
  return ExitStatus();
}
