#include "CardList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "Platform.h"
#include "Unicode.h"

namespace {

// Splits a deck into card names. A deck that begins with the UTF-16 byte
// order mark, as Windows saves "Unicode" text, is read as the UTF-8 of its
// text without the mark, and any other deck byte for byte. These are the
// deck file's rules:
// - A line ends at a line feed or at the end of the input, so a final line
//   break starts no card, and an empty input holds no line.
// - One carriage return that ends a line is dropped; any other is kept.
// - A name is cut at its first NUL, wherever it falls, even inside a UTF-8
//   character ("Ab\xC3\0\xA9rest" gives the 3 bytes "Ab\xC3"), and after
//   kNameLimit bytes; the rest of the line is skipped.
// - Where the cut after kNameLimit bytes would split a UTF-8 character that
//   the line completes before any NUL, and the bytes before the character are
//   UTF-8, the name ends before the character, up to 3 bytes sooner.
// - Any other line (ANSI text, bytes that are not UTF-8) is cut at
//   kNameLimit, unless isLeadByte tells the lead bytes of a double-byte ANSI
//   code page: then a name whose kNameLimit bytes are not UTF-8 ends before a
//   two-byte character that would not fit whole, one byte sooner.
// However long a line is, only kNameLimit + kLookAhead of its bytes are held.
class DeckLineReader {
 public:
  enum class Result { kLine, kEnd, kError };

  // isLeadByte may be null: no double-byte code page.
  DeckLineReader(const ByteSource& source, LeadByteTest isLeadByte)
      : reader_(source, kReadSize), isLeadByte_(isLeadByte) {}
  // begin_ and end_ point into reader_'s or this reader's text.
  DeckLineReader(const DeckLineReader&) = delete;
  DeckLineReader& operator=(const DeckLineReader&) = delete;

  // Sets name to the next line's name. A line cut off by a read error is no
  // line: then the result is kError.
  Result Next(std::string& name);

 private:
  // Asks the source for more, so that a line shows as soon as its line feed
  // has arrived: once, but where the first bytes may begin the UTF-16 mark,
  // or a UTF-16 read ends inside a unit, until there is text to hand on.
  Result Refill();
  // Returns how many bytes of held, a line's first bytes, its name keeps.
  // REQUIRES: held.size() > CardList::kNameLimit.
  std::size_t CutLength(std::string_view held) const;

  // The bytes of a UTF-8 character after its first: enough beyond the limit
  // to see whether the cut splits one.
  static constexpr std::size_t kLookAhead = 3;
  static constexpr std::size_t kReadSize = std::size_t{64} * 1024;

  SourceReader reader_;
  LeadByteTest isLeadByte_;
  bool encodingKnown_ = false;         // The first bytes have told it.
  std::string start_;                  // The bytes read before they had.
  std::optional<Utf16Decoder> utf16_;  // For a deck saved as UTF-16.
  std::string decoded_;                // Its text from the last read, as UTF-8.
  const char* begin_ = nullptr;        // What is left of the last read's text.
  const char* end_ = nullptr;
};

DeckLineReader::Result DeckLineReader::Next(std::string& name) {
  name.clear();
  bool empty = true;    // The line has no byte yet.
  bool allHeld = true;  // Every byte of the line so far is in name.
  char last = '\0';
  bool cutAtNul = false;
  for (;;) {
    if (begin_ == end_) {
      const Result refill = Refill();
      if (refill == Result::kError) return refill;
      if (refill == Result::kEnd) {
        if (empty) return refill;  // The input ended with a line break.
        break;
      }
    }
    const auto available = static_cast<std::size_t>(end_ - begin_);
    const auto* lineFeed =
        static_cast<const char*>(std::memchr(begin_, '\n', available));
    const std::size_t size = lineFeed != nullptr
                                 ? static_cast<std::size_t>(lineFeed - begin_)
                                 : available;
    if (size > 0) {
      if (!cutAtNul) {
        std::size_t take =
            std::min(size, CardList::kNameLimit + kLookAhead - name.size());
        const auto* nul =
            static_cast<const char*>(std::memchr(begin_, '\0', take));
        if (nul != nullptr) {
          take = static_cast<std::size_t>(nul - begin_);
          cutAtNul = true;
        }
        name.append(begin_, take);
        if (take < size) allHeld = false;
      }
      empty = false;
      last = begin_[size - 1];
    }
    begin_ += size;
    if (lineFeed != nullptr) {
      ++begin_;
      break;
    }
  }
  // The carriage return is the line's last byte, so it was held only if every
  // byte was.
  if (last == '\r' && allHeld) name.pop_back();
  if (name.size() > CardList::kNameLimit) name.resize(CutLength(name));
  return Result::kLine;
}

std::size_t DeckLineReader::CutLength(std::string_view held) const {
  const std::string_view head = held.substr(0, CardList::kNameLimit);
  const std::size_t keep =
      CutBeforeSplitCharacter(head, held.substr(CardList::kNameLimit));
  if (keep < head.size() || isLeadByte_ == nullptr || IsUtf8(head)) {
    return keep;
  }
  return CutBeforeSplitDoubleByte(head, isLeadByte_);
}

DeckLineReader::Result DeckLineReader::Refill() {
  for (;;) {
    const std::size_t got = reader_.Refill();
    if (got == 0 && reader_.Failed()) return Result::kError;
    const bool ended = got == 0;
    std::string_view text(reader_.Data(), got);
    if (!encodingKnown_) {
      // The mark's two bytes may come in two reads.
      start_.append(text);
      const bool mayBeMark = start_.empty() ||
                             start_[0] == kUtf16LittleEndianMark[0] ||
                             start_[0] == kUtf16BigEndianMark[0];
      if (!ended && start_.size() < 2 && mayBeMark) continue;
      encodingKnown_ = true;
      text = start_;
      const std::string_view mark = text.substr(0, 2);
      if (mark == kUtf16LittleEndianMark || mark == kUtf16BigEndianMark) {
        utf16_.emplace(mark == kUtf16BigEndianMark);
        text.remove_prefix(2);
      }
    }
    if (utf16_) {
      decoded_.clear();
      utf16_->Decode(text, decoded_);
      if (ended) utf16_->Finish(decoded_);
      text = decoded_;
    }
    if (!text.empty()) {
      begin_ = text.data();
      end_ = begin_ + text.size();
      return Result::kLine;
    }
    if (ended) return Result::kEnd;
  }
}

}  // namespace

CardList::CardList(std::int32_t playerIndex) : player(playerIndex) {}

CardList::~CardList() { DeleteCards(head); }

// NOLINTNEXTLINE(performance-unnecessary-value-param)
std::int32_t CardList::ReadRawDeck(std::string fileName, std::ostream& out) {
  // No file name holds a NUL; the C library would open a shorter name.
  if (fileName.find('\0') != std::string::npos) return -1;
  const DeckFile file(fileName);
  if (!file.IsOpen()) return -1;
  return ReadCardsFrom(
      [&file](char* buffer, std::size_t size) {
        return file.Read(buffer, size);
      },
      out, IsAnsiLeadByte);
}

std::int32_t CardList::ReadCardsFrom(const ByteSource& source,
                                     std::ostream& out,
                                     LeadByteTest isLeadByte) {
  DeckLineReader reader(source, isLeadByte);
  std::int32_t n = 0;
  std::string name;
  DeckLineReader::Result result = DeckLineReader::Result::kLine;
  // The count must stay representable, even for an endless device. Once out
  // has failed nothing more is read: no echo could show it.
  while (out && n < std::numeric_limits<std::int32_t>::max() &&
         (result = reader.Next(name)) == DeckLineReader::Result::kLine) {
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
  // A deck that could not be read to its end is not a deck; the cards read so
  // far stay in the chain, to be released with the list.
  if (result == DeckLineReader::Result::kError || !out) return -1;
  if (n < kShortDeck) {
    out << "WARNING: Deck size less than " << kShortDeck << " cards"
        << std::endl;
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
  for (std::int32_t remaining = count;
       remaining > 0 && source != nullptr && out; --remaining) {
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
    // A trace that cannot be shown ends the shuffle at once.
    if (out) pause(kStepPause);
  }
  // The cards left when out failed join the new chain in their order, so
  // that it still owns every card.
  if (!out) {
    if (resultHead == nullptr) {
      resultHead = source;
    } else {
      resultTail->next = source;
    }
  }
  return resultHead;
}
