// The facts that the shipped texts state beyond the manual's numbers that
// ManualTest checks, against their homes: the manual's Windows facts, the
// changelog, the Windows zip's README, the static tarball's notice on its
// licences and the .deb's description. Their wording may change freely; a
// number, name or key they give must stay its home's, and a fact they no
// longer state fails too.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CardList.h"
#include "ConsoleTextWindows.h"
#include "DeckNameWindows.h"
#include "Documents.h"
#include "DriverInput.h"
#include "Program.h"

namespace fs = std::filesystem;

namespace {

fs::path Source() { return TreePath("source"); }

// The licence's name, as LICENSE's first line gives it: "MIT License".
std::string LicenceName() {
  const std::string licence = ReadFile(Source() / "LICENSE");
  return licence.substr(0, licence.find(" License\n"));
}

// The key that ends console input: Ctrl and the letter whose control
// character it is.
std::string EndOfInputKey() {
  return std::string("Ctrl-") + static_cast<char>('@' + kConsoleEndOfInput);
}

std::string Hex(unsigned value) {
  std::ostringstream text;
  text << std::uppercase << std::hex << value;
  return text.str();
}

TEST(ManualWindowsTest, StatesTheWindowsFacts) {
  const std::string text = ReadManPage().Text();
  ASSERT_FALSE(text.empty()) << "no manual at " << Source().string();
  ExpectEvery(text, R"((Ctrl-[A-Z]) at the start of a line)", EndOfInputKey());
  // Redirected input ends at the same character, in the C runtime's text
  // mode.
  ExpectEvery(text, R"(a (Ctrl-[A-Z]) \(the byte 0x[0-9A-F]+\))",
              EndOfInputKey());
  ExpectEvery(text, R"(\(the byte 0x([0-9A-F]+)\))", Hex(kConsoleEndOfInput));
  ExpectEvery(text, R"(Paths of ([0-9]+) characters or more)",
              std::to_string(kPlainPathLimit));
  ExpectNameReadingsInOrder(text);
}

TEST(ChangelogTest, StatesTheProgramsFacts) {
  const std::string text = ReadChangelog().Text();
  ASSERT_FALSE(text.empty()) << "no CHANGELOG.md at " << Source().string();
  ExpectEvery(text, R"((?:fewer|less) than ([0-9]+) cards)",
              std::to_string(CardList::kShortDeck));
  ExpectEvery(text, R"(([0-9]+) ms\b)",
              std::to_string(CardList::kStepPause.count()));
  ExpectEvery(text, R"(after ([0-9]+) bytes)",
              std::to_string(CardList::kNameLimit));
  ExpectEvery(text, R"(the ([0-9]+)th byte)",
              std::to_string(CardList::kNameLimit));
  ExpectEvery(text, R"(longer than ([0-9]+) bytes)",
              std::to_string(kFileNameLimit));
  ExpectEvery(text, R"(paths (?:of|longer than) ([0-9]+) characters)",
              std::to_string(kPlainPathLimit));
  ExpectEvery(text, R"(under the ([A-Za-z0-9.-]+) licence)", LicenceName());
  ExpectNameReadingsInOrder(text);
}

TEST(WindowsReadmeTest, StatesTheProgramsFacts) {
  const std::string text = Flat(ReadFile(Source() / "cmake" / "README.txt.in"));
  ASSERT_FALSE(text.empty()) << "no cmake/README.txt.in";
  ExpectEvery(text, R"(fewer than ([0-9]+) cards)",
              std::to_string(CardList::kShortDeck));
  ExpectEvery(text, R"((Ctrl-[A-Z]) at the start of a line)", EndOfInputKey());
  ExpectEvery(text, R"(the licence \(([^)]+)\))", LicenceName());
  const std::set<std::string> decks = SampleDecks();
  ExpectEvery(text, R"((\w+) sample decks)", NumberWord(decks.size()));
  const std::vector<std::string> named = Matches(
      text, R"(sample decks: ([a-z0-9_.,]+(?:,? (?:and )?[a-z0-9_.]+)*))");
  ASSERT_EQ(named.size(), 1u) << "the README names no sample decks";
  std::set<std::string> listed;
  const std::regex name(R"([a-z0-9_]+\.txt)");
  for (auto it = std::sregex_iterator(named[0].begin(), named[0].end(), name);
       it != std::sregex_iterator(); ++it) {
    listed.insert(it->str());
  }
  EXPECT_EQ(listed, decks);
}

// Notepad's names for the UTF-16 encodings it saves, as its Save As dialog
// shows them from Windows 10 version 1903 on, and before.
struct NotepadName {
  const char* since1903;
  const char* before;
};
const NotepadName kNotepadNames[] = {
    {"UTF-16 LE", "Unicode"},
    {"UTF-16 BE", "Unicode big endian"},
};

// A text that names an encoding as Notepad shows it names it as each
// version does, in one sentence that says where the names change, so that
// a player finds it in the Notepad at hand.
TEST(NotepadNamesTest, EachEncodingNamedAsEachNotepadShowsIt) {
  const struct {
    const char* name;
    std::string text;
  } kTexts[] = {
      {"the manual", ReadManPage().Text()},
      {"README.txt", Flat(ReadFile(Source() / "cmake" / "README.txt.in"))},
      {"CHANGELOG.md", ReadChangelog().Text()},
  };
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.name);
    ASSERT_FALSE(text.text.empty());
    std::size_t naming = 0;  // Sentences that name any.
    for (const std::string& sentence :
         Matches(text.text, R"(([^.]*(?:\.[^ ][^.]*)*\.?))")) {
      std::set<std::string> quoted;
      for (const std::string& name :
           Matches(sentence, R"lit("\s*([^"]*[^"\s])\s*")lit")) {
        quoted.insert(name);
      }
      bool names = false;
      for (const NotepadName& pair : kNotepadNames) {
        const bool now = quoted.count(pair.since1903) != 0;
        const bool then = quoted.count(pair.before) != 0;
        names = names || now || then;
        EXPECT_EQ(now, then) << "\"" << pair.since1903 << "\" and \""
                             << pair.before << "\" apart in: " << sentence;
      }
      if (!names) continue;
      ++naming;
      EXPECT_NE(sentence.find("1903"), std::string::npos)
          << "no version told in: " << sentence;
    }
    EXPECT_GT(naming, 0u) << "Notepad's encodings are named no longer";
  }
}

// The notice that goes into the static tarball; cmake/LIBRARIES.in fills in
// the libraries' own facts when it is configured, and the install test
// checks the files it names.
TEST(LibrariesNoticeTest, StatesTheProgramsLicence) {
  const std::string text = Flat(ReadFile(Source() / "cmake" / "LIBRARIES.in"));
  ASSERT_FALSE(text.empty()) << "no cmake/LIBRARIES.in";
  ExpectEvery(text, R"(Its own licence, ([A-Za-z0-9.-]+)'s)", LicenceName());
}

}  // namespace
