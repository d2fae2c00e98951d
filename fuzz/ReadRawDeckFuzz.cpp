// Reads the input bytes as a deck file and checks the chain against the
// line rules, computed here on their own.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "Card.h"
#include "CardList.h"
#include "TempDir.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "deck reader broke: %s\n", what);
  std::abort();
}

// The names the file's lines give: a final line break starts no card, one
// carriage return ending a line is dropped, a NUL cuts the name, and at most
// kNameLimit bytes are kept.
std::vector<std::string> ExpectedNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = line.substr(0, line.find('\0'));
    if (line.size() > CardList::kNameLimit) line.resize(CardList::kNameLimit);
    names.push_back(line);
    start = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const TempDir dir;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = dir.Write("deck.txt", text);

  CardList list(0);
  std::ostream discard(nullptr);
  Check(list.ReadRawDeck(path, discard) == 0, "a written file was not read");

  std::vector<std::string> names;
  const Card* last = nullptr;
  for (const Card* card = list.head; card != nullptr; card = card->next) {
    Check(card->name.find('\n') == std::string::npos, "line feed in a name");
    Check(card->name.find('\0') == std::string::npos, "NUL in a name");
    Check(card->name.size() <= CardList::kNameLimit, "name too long");
    names.push_back(card->name);
    last = card;
  }
  Check(static_cast<std::size_t>(list.count) == names.size(),
        "count is not the chain's length");
  Check(list.tail == last, "tail is not the last card");
  Check(names == ExpectedNames(text), "names differ from the file's lines");
  return 0;
}
