#include "CardList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "WinConsole.h"

namespace {

// Splits a byte stream into card names: a line ends at a line feed or at the
// end of the input, one carriage return ending a line is dropped, and a name
// is cut at a NUL and after kNameLimit bytes. However long a line is, only
// kNameLimit of its bytes are held.
class DeckLineReader {
 public:
  explicit DeckLineReader(std::streambuf& source) : source_(source) {}

  // Sets name to the next line's name. Returns false when no line is left.
  bool Next(std::string& name);

 private:
  bool Refill();

  std::streambuf& source_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{64} * 1024);
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
};

bool DeckLineReader::Next(std::string& name) {
  name.clear();
  std::size_t length = 0;  // Every byte of the line, kept or not.
  char last = '\0';
  bool cutAtNul = false;
  for (;;) {
    if (begin_ == end_ && !Refill()) {
      if (length == 0) return false;  // The input ended with a line break.
      break;
    }
    const auto available = static_cast<std::size_t>(end_ - begin_);
    const auto* lineFeed =
        static_cast<const char*>(std::memchr(begin_, '\n', available));
    const std::size_t size = lineFeed != nullptr
                                 ? static_cast<std::size_t>(lineFeed - begin_)
                                 : available;
    if (size > 0) {
      if (!cutAtNul) {
        std::size_t take = std::min(size, CardList::kNameLimit - name.size());
        const auto* nul =
            static_cast<const char*>(std::memchr(begin_, '\0', take));
        if (nul != nullptr) {
          take = static_cast<std::size_t>(nul - begin_);
          cutAtNul = true;
        }
        name.append(begin_, take);
      }
      length += size;
      last = begin_[size - 1];
    }
    begin_ += size;
    if (lineFeed != nullptr) {
      ++begin_;
      break;
    }
  }
  // The carriage return is the line's last byte, so it was kept only if every
  // byte was.
  if (last == '\r' && name.size() == length) name.pop_back();
  return true;
}

bool DeckLineReader::Refill() {
  const std::streamsize got = source_.sgetn(
      buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (got <= 0) return false;  // End of input, or a read error: both end it.
  begin_ = buffer_.data();
  end_ = begin_ + got;
  return true;
}

}  // namespace

void SleepFor(std::chrono::milliseconds duration) {
#ifdef _WIN32
  SleepPrecisely(duration);
#else
  std::this_thread::sleep_for(duration);
#endif
}

CardList::CardList(std::int32_t playerIndex) : player(playerIndex) {}

CardList::~CardList() { DeleteCards(head); }

// The name is taken by value, as the interface has it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
std::int32_t CardList::ReadRawDeck(std::string fileName, std::ostream& out) {
#ifndef _WIN32
  // A directory opens as a stream here and then reads as empty. (Windows
  // refuses to open one, and converting a name there could throw.)
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error)) return -1;
#endif
    // Binary on every platform: the line-break rule is applied here, the same
    // everywhere. On Windows the name goes wide, so that a name in any language
    // opens, not only one that the ANSI code page can spell.
#ifdef _WIN32
  std::ifstream file(WidePath(fileName).c_str(), std::ios::binary);
#else
  std::ifstream file(fileName, std::ios::binary);
#endif
  if (!file.is_open()) return -1;

  DeckLineReader reader(*file.rdbuf());
  std::int32_t n = 0;
  std::string name;
  // The count must stay representable, even for an endless device.
  while (n < std::numeric_limits<std::int32_t>::max() && reader.Next(name)) {
    auto* card = new Card(name);
    ++n;
    // Flush each line: the echo shows the deck as it is read.
    out << card->name << std::endl;
    if (head == nullptr) {
      head = card;
    } else {
      tail->next = card;
    }
    tail = card;
  }
  if (n < kShortDeck) {
    out << "WARNING: Deck size less than 40 cards" << std::endl;
  }
  count = n;
  out << "cards read: " << n << std::endl;
  return 0;
}

void CardList::PrintList(const Card* first, std::ostream& out) {
  for (const Card* card = first; card != nullptr; card = card->next) {
    out << card->name << std::endl;
  }
}

void CardList::DeleteCards(Card* first) {
  // A loop, not recursion: a deck can be as long as its file.
  while (first != nullptr) {
    Card* next = first->next;
    delete first;
    first = next;
  }
}

Card* CardList::ShuffleList(Card* source, int seed, std::int32_t count,
                            std::ostream& out, const Pause& pause) {
  std::srand(static_cast<unsigned>(seed));
  if (count <= 0) return nullptr;

  Card* resultHead = nullptr;
  Card* resultTail = nullptr;
  for (std::int32_t remaining = count; remaining > 0 && source != nullptr;
       --remaining) {
    const std::int32_t offset = std::rand() % remaining;
    // Flush each line: the trace is paced, so a step must show when it
    // happens.
    out << "toffset: " << offset << std::endl;

    Card* chosen = source;
    Card* predecessor = source;
    for (std::int32_t step = 0; step < offset && chosen->next != nullptr;
         ++step) {
      predecessor = chosen;
      chosen = chosen->next;
    }
    const bool choseHead = chosen == source;
    if (choseHead) source = chosen->next;

    out << "indexp: " << predecessor->name << "  "
        << "index: " << chosen->name << std::endl;
    out << "src1" << std::endl;
    PrintList(source, out);
    out << "dst1" << std::endl;
    PrintList(resultHead, out);

    if (!choseHead) predecessor->next = chosen->next;
    if (resultHead == nullptr) {
      resultHead = chosen;
    } else {
      resultTail->next = chosen;
    }
    chosen->next = nullptr;
    resultTail = chosen;

    out << "src2" << std::endl;
    PrintList(source, out);
    out << "dst2" << std::endl;
    PrintList(resultHead, out);
    pause(kStepPause);
  }
  return resultHead;
}
