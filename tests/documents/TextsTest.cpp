// The facts that the shipped texts state beyond the manual's numbers that
// ManualTest checks, against their homes: the manual's Windows facts, the
// changelog, the Windows zip's README, the static tarball's notice on its
// licences and the .deb's description. Their wording may change freely; a
// number, name or key they give must stay its home's, and a fact they no
// longer state fails too.

#include <gtest/gtest.h>

#include <csignal>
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

#ifdef _WIN32
#include <windows.h>
#endif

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

std::set<std::string> SampleDecks() {
  std::set<std::string> decks;
  for (const auto& entry : fs::directory_iterator(Source() / "decks")) {
    decks.insert(entry.path().filename().string());
  }
  return decks;
}

// Every line break and run of spaces as one space.
std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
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

#ifdef _WIN32
// The code pages the manual calls double-byte are the ANSI code pages whose
// characters take up to two bytes, as this system defines them.
TEST(ManualWindowsTest, NamesEveryDoubleByteAnsiCodePage) {
  // Every ANSI code page Windows has.
  const UINT kAnsiCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  std::set<UINT> doubleByte;
  for (const UINT codePage : kAnsiCodePages) {
    CPINFO info{};
    ASSERT_NE(GetCPInfo(codePage, &info), 0) << "no code page " << codePage;
    if (info.MaxCharSize == 2) doubleByte.insert(codePage);
  }
  const std::vector<std::string> stated =
      Matches(ReadManPage().Text(), R"(double-byte one \(([0-9, or]+)\))");
  ASSERT_FALSE(stated.empty()) << "the manual names no double-byte code page";
  for (const std::string& list : stated) {
    SCOPED_TRACE(list);
    std::set<UINT> named;
    const std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
         it != std::sregex_iterator(); ++it) {
      named.insert(static_cast<UINT>(std::stoul(it->str())));
    }
    EXPECT_EQ(named, doubleByte);
  }
}
#endif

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
#ifndef _WIN32
  // 128 and the signal's number, as a shell reports a program it ended.
  ExpectEvery(text, R"(\(([0-9]+) and [0-9]+ in a shell\))",
              std::to_string(128 + SIGPIPE));
  ExpectEvery(text, R"(\([0-9]+ and ([0-9]+) in a shell\))",
              std::to_string(128 + SIGXFSZ));
#endif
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
#ifdef _WIN32
  // The zip's name is the one this build makes.
  ExpectEvery(text, R"((quorvane-@VERSION@-[A-Za-z0-9_]+\.zip))",
              std::regex_replace(TreePath("package").filename().string(),
                                 std::regex(QUORVANE_VERSION), "@VERSION@"));
#endif
}

// The notice that goes into the static tarball; cmake/LIBRARIES.in fills in
// the libraries' own facts when it is configured, and the install test
// checks the files it names.
TEST(LibrariesNoticeTest, StatesTheProgramsLicence) {
  const std::string text = Flat(ReadFile(Source() / "cmake" / "LIBRARIES.in"));
  ASSERT_FALSE(text.empty()) << "no cmake/LIBRARIES.in";
  ExpectEvery(text, R"(Its own licence, ([A-Za-z0-9.-]+)'s)", LicenceName());
}

#ifndef _WIN32
// The packaging's debian/ folder: packaging/debian in the project's tree,
// debian/ at the top where the .deb's build copies the sources.
fs::path DebianFolder() {
  const fs::path packaging = Source() / "packaging" / "debian";
  return fs::is_directory(packaging) ? packaging : Source() / "debian";
}

// Returns the .deb's description as packaging/debian/control gives it, its
// synopsis and its lines, or nothing.
std::string DebianDescription() {
  const std::vector<std::string> values =
      Matches(ReadFile(DebianFolder() / "control"),
              R"(\nDescription: ((?:[^\n]*)(?:\n [^\n]*)*))");
  return values.empty() ? "" : values.front();
}

// The .deb's description, as apt show gives it.
TEST(DebianDescriptionTest, StatesTheProgramsFacts) {
  const std::string text = Flat(DebianDescription());
  ASSERT_FALSE(text.empty()) << "no description in debian/control";
  ExpectEvery(text, R"(below ([0-9]+) cards)",
              std::to_string(CardList::kShortDeck));
  ExpectEvery(text, R"(([A-Za-z]+) sample decks)",
              NumberWord(SampleDecks().size(), true));
}
#endif

}  // namespace
