// Reads the input bytes as a deck, handed to the reader in chunks of a size
// the first byte picks, with a read error after as many chunks as the second
// byte says (none when it is 0). Checks the chain against the line rules,
// computed here on their own: all the lines when the input was read to its
// end, only the lines completed before the error when a read failed. A deck
// that opens with a UTF-16 byte order mark is its text's UTF-8 first, as the
// test support's model of UTF-16 makes it, apart from the code's own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Card.h"
#include "CardList.h"
#include "TestSupport.h"
#include "Unicode.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "deck reader broke: %s\n", what);
  std::abort();
}

// True when text is exactly one UTF-8 character: UTF-8 with no shorter
// non-empty part at its start that is UTF-8 too.
bool IsOneCharacter(const std::string& text) {
  if (!IsUtf8(text)) return false;
  for (std::size_t size = 1; size < text.size(); ++size) {
    if (IsUtf8(text.substr(0, size))) return false;
  }
  return true;
}

// The name of a line longer than the limit: it ends before a character that
// starts before the limit and ends after it, when the bytes before that
// character are UTF-8, and at the limit otherwise.
std::string CutName(const std::string& line) {
  const std::size_t limit = CardList::kNameLimit;
  for (std::size_t start = limit - 3; start < limit; ++start) {
    // A character has at most 4 bytes.
    const std::size_t last = std::min(line.size(), start + 4);
    for (std::size_t end = limit + 1; end <= last; ++end) {
      if (IsUtf8(line.substr(0, start)) &&
          IsOneCharacter(line.substr(start, end - start))) {
        return line.substr(0, start);
      }
    }
  }
  return line.substr(0, limit);
}

// Returns the text that the line rules read in a deck's bytes: after a
// UTF-16 byte order mark, U+FEFF little- or big-endian, the model's UTF-8 of
// the rest.
std::string DeckText(const std::string& bytes) {
  const std::string mark = bytes.substr(0, 2);
  if (mark == "\xFF\xFE" || mark == "\xFE\xFF") {
    return Utf16ToUtf8Model(bytes.substr(2), mark == "\xFE\xFF");
  }
  return bytes;
}

// The names the lines of text give, worked out apart from the reader.
std::vector<std::string> ExpectedNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = line.substr(0, line.find('\0'));
    if (line.size() > CardList::kNameLimit) line = CutName(line);
    names.push_back(line);
    start = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = data[0];       // 0: as much as the reader asks for.
  const std::size_t failAtRead = data[1];  // 0: no read error.
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::size_t delivered = 0;
  std::size_t reads = 0;
  bool failed = false;
  bool ended = false;
  CardList list(0);
  DiscardStream discard;
  const std::int32_t result = list.ReadCardsFrom(
      [&](char* buffer, std::size_t room) -> std::ptrdiff_t {
        Check(!failed && !ended, "read again after an error or the end");
        Check(room > 0, "asked for no bytes");
        if (failAtRead != 0 && ++reads == failAtRead) {
          failed = true;
          return -1;
        }
        std::size_t n = std::min(text.size() - delivered, room);
        if (chunk != 0) n = std::min(n, chunk);
        if (n == 0) ended = true;
        std::copy_n(text.data() + delivered, n, buffer);
        delivered += n;
        return static_cast<std::ptrdiff_t>(n);
      },
      discard);
  Check(failed || ended, "stopped before the end of the input");

  std::vector<std::string> names;
  const Card* last = nullptr;
  for (const Card* card = list.head; card != nullptr; card = card->next) {
    Check(card->name.find('\n') == std::string::npos, "line feed in a name");
    Check(card->name.find('\0') == std::string::npos, "NUL in a name");
    Check(card->name.size() <= CardList::kNameLimit, "name too long");
    names.push_back(card->name);
    last = card;
  }
  Check(list.tail == last, "tail is not the last card");
  if (failed) {
    // A line the error cut off is no card.
    const std::string arrived = DeckText(text.substr(0, delivered));
    const std::string whole = arrived.substr(0, arrived.rfind('\n') + 1);
    Check(result == -1, "a failed read was not reported");
    Check(list.count == 0, "a failed deck has a count");
    Check(names == ExpectedNames(whole), "names differ before the error");
  } else {
    Check(result == 0, "a deck read to its end was not accepted");
    Check(static_cast<std::size_t>(list.count) == names.size(),
          "count is not the chain's length");
    Check(names == ExpectedNames(DeckText(text)),
          "names differ from the lines");
  }
  return 0;
}
