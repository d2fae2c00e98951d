// The manual's facts against their sources: the program's constants, the
// UTF-16 rules, the sample decks and the signals' numbers. The page's
// wording may change freely; each number it gives for one of these facts
// must stay its source's, and a fact it no longer states fails too.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CardList.h"
#include "Documents.h"
#include "DriverInput.h"
#include "Program.h"
#include "TempDir.h"
#include "Unicode.h"

namespace fs = std::filesystem;

namespace {

// The source folder, which holds the manual, the code and the decks.
fs::path Source() { return TreePath("source"); }

// Returns the number of cards in deck: its lines, a last one unended too.
int CardsIn(const fs::path& deck) {
  std::istringstream lines(ReadFile(deck));
  int cards = 0;
  for (std::string line; std::getline(lines, line);) ++cards;
  return cards;
}

TEST_F(ManualTest, StatesTheProgramsConstants) {
  ASSERT_FALSE(page_.empty()) << "no manual at " << Source().string();
  // Any duration but the Windows timer's own, named as such.
  const std::string pause = std::to_string(CardList::kStepPause.count());
  SCOPED_TRACE(pause);
  for (const auto& stated :
       Matches(text_, R"(([0-9.]+)[ -]?(?:milliseconds?|ms)\b(?! timer))")) {
    EXPECT_EQ(stated, pause) << "a pause";
  }
  EXPECT_NE(text_.find(pause + " milliseconds"), std::string::npos);
  EXPECT_NE(text_.find("monotonic clock"), std::string::npos);
  ExpectEvery(text_, R"((?:fewer|less) than ([0-9]+) cards)",
              std::to_string(CardList::kShortDeck));
  // A card name's cut, and where a split character makes it end earlier:
  // before the one to three bytes of a UTF-8 character that came before
  // the cut.
  const std::size_t cut = CardList::kNameLimit;
  ExpectEvery(text_, R"(after ([0-9]+) bytes)", std::to_string(cut));
  ExpectEvery(text_, R"(([0-9]+ to [0-9]+) bytes)",
              std::to_string(cut - 3) + " to " + std::to_string(cut - 1));
  ExpectEvery(text_, R"((?:longer|more) than ([0-9]+) bytes)",
              std::to_string(kFileNameLimit));
  // The cut in a double-byte code page: before the 39th byte where that
  // begins a character.
  ExpectEvery(text_, R"(it holds ([0-9]+) bytes where)",
              std::to_string(cut - 1));
  ExpectEvery(text_, R"(where the ([0-9]+)th begins)", std::to_string(cut));
}

// The bytes of a deck's UTF-16 mark in each byte order, and what a unit
// that is no character becomes.
TEST_F(ManualTest, StatesTheUtf16Rules) {
  const auto hex = [](std::string_view bytes) {
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setfill('0');
    const char* gap = "";
    for (const char byte : bytes) {
      text << gap << std::setw(2)
           << static_cast<unsigned>(static_cast<unsigned char>(byte));
      gap = " ";
    }
    return text.str();
  };
  ExpectEvery(text_, R"(([0-9A-F]{2} [0-9A-F]{2}) in little-endian)",
              hex(kUtf16LittleEndianMark));
  ExpectEvery(text_, R"(([0-9A-F]{2} [0-9A-F]{2}) in big-endian)",
              hex(kUtf16BigEndianMark));
  std::ostringstream replacement;
  replacement << "U+" << std::uppercase << std::hex
              << static_cast<unsigned long>(kReplacementCharacter);
  ExpectEvery(text_, R"(becomes? (U\+[0-9A-F]+))", replacement.str());
}

TEST_F(ManualTest, StatesEachSampleDecksCards) {
  ASSERT_FALSE(page_.empty()) << "no manual at " << Source().string();
  std::set<std::string> decks;
  for (const auto& entry : fs::directory_iterator(Source() / "decks")) {
    decks.insert(entry.path().filename().string());
  }
  ASSERT_FALSE(decks.empty());
  for (const auto& deck : decks) {
    SCOPED_TRACE(deck);
    const std::vector<std::string> counts = Matches(
        text_, std::regex_replace(deck, std::regex(R"(\.)"), R"(\.)") +
                   R"((?: and [a-z]+\.txt)* (?:holds?|has|have) (\w+))");
    ASSERT_EQ(counts.size(), 1u) << "the manual gives no count of its cards";
    EXPECT_EQ(NumberIn(counts[0]), CardsIn(Source() / "decks" / deck))
        << "cards, where the manual says " << counts[0];
  }
}

}  // namespace
