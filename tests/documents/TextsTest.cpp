// The facts that the shipped texts state beyond the manual's numbers that
// ManualTest checks, against their homes: the manual's Windows facts, the
// changelog and its downloads, the Windows zip's README, the static
// tarball's notice on its licences and the .deb's description. Their wording
// may change freely; a number, name or key they give must stay its home's, and
// a fact they no longer state fails too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CardList.h"
#include "ConsoleTextWindows.h"
#include "DeckNameWindows.h"
#include "Documents.h"
#include "DriverInput.h"
#include "Program.h"
#include "TimerWindows.h"
#include "Unicode.h"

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

// Code page 1252, Windows' ANSI code page for western languages: its bytes
// 0x80 to 0x9F, where it differs from Latin-1; those it leaves undefined
// are absent.
const std::map<unsigned char, char16_t> k1252Specials = {
    {0x80, u'\u20AC'}, {0x82, u'\u201A'}, {0x83, u'\u0192'}, {0x84, u'\u201E'},
    {0x85, u'\u2026'}, {0x86, u'\u2020'}, {0x87, u'\u2021'}, {0x88, u'\u02C6'},
    {0x89, u'\u2030'}, {0x8A, u'\u0160'}, {0x8B, u'\u2039'}, {0x8C, u'\u0152'},
    {0x8E, u'\u017D'}, {0x91, u'\u2018'}, {0x92, u'\u2019'}, {0x93, u'\u201C'},
    {0x94, u'\u201D'}, {0x95, u'\u2022'}, {0x96, u'\u2013'}, {0x97, u'\u2014'},
    {0x98, u'\u02DC'}, {0x99, u'\u2122'}, {0x9A, u'\u0161'}, {0x9B, u'\u203A'},
    {0x9C, u'\u0153'}, {0x9E, u'\u017E'}, {0x9F, u'\u0178'}};

// Returns bytes read in code page 1252, a byte it leaves undefined as U+FFFD.
std::u16string Decode1252(std::string_view bytes) {
  std::u16string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    const auto special = k1252Specials.find(byte);
    const bool undefined = 0x80 <= byte && byte < 0xA0;
    text += special != k1252Specials.end() ? special->second
            : undefined                    ? u'\uFFFD'
                                           : static_cast<char16_t>(byte);
  }
  return text;
}

// Returns units as code page 1252 saves them; a unit it cannot hold fails
// the test and is left out.
std::string Encode1252(std::u16string_view units) {
  std::string bytes;
  for (const char16_t unit : units) {
    const auto special = std::find_if(
        k1252Specials.begin(), k1252Specials.end(),
        [unit](const auto& entry) { return entry.second == unit; });
    if (special != k1252Specials.end()) {
      bytes += static_cast<char>(special->first);
    } else if (unit < 0x80 || (0xA0 <= unit && unit <= 0xFF)) {
      bytes += static_cast<char>(unit);
    } else {
      ADD_FAILURE() << "U+" << Hex(unit) << " is no character of 1252";
    }
  }
  return bytes;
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
  // The pause's timers, and the tick to a tenth of a millisecond.
  ExpectEvery(text, R"(a high-resolution timer \(([^)]*) and later\))",
              kHighResolutionTimerSince);
  ExpectEvery(text, R"(a ([0-9]+) millisecond timer period)",
              std::to_string(kFallbackTimerPeriod));
  std::ostringstream tick;
  tick << std::fixed << std::setprecision(1)
       << static_cast<double>(kDefaultTimerTick.count()) / 1000;
  ExpectEvery(text, R"(whole ([0-9.]+) millisecond timer ticks)", tick.str());
}

// The manual's example of an ANSI card that a console shows as UTF-8: its
// bytes in code page 1252, through the console's decoder, show as the
// manual says, for the reason it gives.
TEST(ManualWindowsTest, AnsiCardThatIsUtf8ShowsAsTheManualSays) {
  const std::string text = ReadManPage().Text();
  const std::string kSaved = R"(saved in code page 1252 shows as)";
  const std::vector<std::string> saved =
      Matches(text, R"(" ?([^"]*?) ?" )" + kSaved);
  const std::vector<std::string> shown =
      Matches(text, kSaved + R"( " ?([^"]*?) ?")");
  ASSERT_EQ(saved.size(), 1u) << "the manual gives no such card";
  ASSERT_EQ(shown.size(), 1u);
  const std::string bytes = Encode1252(Utf8ToUtf16(saved[0]));
  ConsoleLineDecoder decoder(Decode1252, false);
  EXPECT_EQ(decoder.Write(bytes + "\n"), Utf8ToUtf16(shown[0] + "\n"));
  // The reason: the card's bytes beyond ASCII are one character's UTF-8.
  std::string beyondAscii;
  std::string named;
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) < 0x80) continue;
    beyondAscii += byte;
    named += (named.empty() ? "" : " ") + Hex(static_cast<unsigned char>(byte));
  }
  ExpectEvery(text, R"(as its bytes ([0-9A-F ]*[0-9A-F]) are the UTF-8 of)",
              named);
  ExpectEvery(text, R"(bytes [0-9A-F ]+ are the UTF-8 of ([^ .,;]+))",
              beyondAscii);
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
  ExpectEvery(text, R"(becomes? (U\+[0-9A-F]+))",
              "U+" + Hex(kReplacementCharacter));
}

// A row of cmake/Processors.txt, the list every package is made from.
struct Processor {
  std::string debian;   // Debian's name, the .deb's architecture
  std::string tarball;  // the static tarball's processor, the triple's first
  bool deb = false;
  bool statically = false;
  std::string called;  // the changelog's name for it
};

std::vector<Processor> Processors() {
  std::vector<Processor> processors;
  std::istringstream table(ReadFile(Source() / "cmake" / "Processors.txt"));
  const std::regex row(R"(^([a-z0-9]+) +([a-z0-9_]+)-[^ ]+ ([^:]*): (.+)$)");
  std::string line;
  while (std::getline(table, line)) {
    std::smatch match;
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(std::regex_match(line, match, row)) << "a row unread: " << line;
    if (match.empty()) continue;
    const std::string made = " " + match[3].str();
    processors.push_back(
        {match[1], match[2], made.find(" deb ") != std::string::npos,
         made.find(" static ") != std::string::npos, match[4]});
  }
  return processors;
}

// The downloads README's table offers are the packages made for each row of
// cmake/Processors.txt, and the changelog names them by processor.
TEST(ChangelogTest, NamesTheDownloadsReadmeOffers) {
  const std::string readme = ReadFile(Source() / "README.md");
  std::set<std::string> debs;
  for (const std::string& arch :
       Matches(readme, R"(`quorvane_VERSION-[0-9]+_([a-z0-9]+)\.deb`)")) {
    debs.insert(arch);
  }
  std::set<std::string> tarballs;
  for (const std::string& processor :
       Matches(readme,
               R"(`quorvane-VERSION-Linux-([a-z0-9_]+)-static\.tar\.gz`)")) {
    tarballs.insert(processor);
  }
  const std::vector<Processor> processors = Processors();
  ASSERT_FALSE(processors.empty()) << "no rows in cmake/Processors.txt";
  std::set<std::string> madeDebs;
  std::set<std::string> madeTarballs;
  for (const Processor& processor : processors) {
    if (processor.deb) madeDebs.insert(processor.debian);
    if (processor.statically) madeTarballs.insert(processor.tarball);
  }
  EXPECT_EQ(debs, madeDebs);
  EXPECT_EQ(tarballs, madeTarballs);

  // The changelog names the .debs first, then the tarballs.
  const std::vector<std::string> packages =
      Matches(ReadChangelog().source, R"(\nPackages: ((?:[^\n]+\n)+))");
  ASSERT_EQ(packages.size(), 1u) << "the changelog has no Packages paragraph";
  const std::string paragraph = Flat(packages[0]);
  const std::size_t split = paragraph.find("tarball");
  ASSERT_NE(split, std::string::npos) << "the changelog names no tarball";
  std::set<std::string> namedDebs;
  std::set<std::string> namedTarballs;
  for (const Processor& processor : processors) {
    const std::size_t at = paragraph.find(processor.called);
    if (at < split && processor.deb) namedDebs.insert(processor.debian);
    if (paragraph.find(processor.called, split) != std::string::npos &&
        processor.statically) {
      namedTarballs.insert(processor.tarball);
    }
  }
  EXPECT_EQ(namedDebs, madeDebs);
  EXPECT_EQ(namedTarballs, madeTarballs);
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
  // The ANSI decks' limits, which it leaves to a section of the manual.
  const std::vector<std::string> heading = Matches(
      text, R"(limits that MANUAL\.txt tells under ([A-Z]+(?: [A-Z]+)*))");
  ASSERT_EQ(heading.size(), 1u) << "the README leaves no limits to the manual";
  const std::string section = ReadManPage().Section(
      heading[0].find(' ') == std::string::npos ? heading[0]
                                                : '"' + heading[0] + '"');
  ASSERT_NE(section, "") << "the manual has no section " << heading[0];
  const std::vector<std::string> kinds = Matches(
      RoffToPlainText(section), R"((\w+) kinds of card do not show as)");
  ASSERT_EQ(kinds.size(), 1u) << "the manual's section tells no such limits";
  ExpectEvery(text, R"((\w+) limits that MANUAL\.txt tells)", kinds[0]);
}

// The check of the zip that README.txt asks for before it is opened: the
// algorithm, and the checksum file that opens with the sum, are the ones
// cmake/Archive.cmake writes beside each package.
TEST(WindowsReadmeTest, NamesTheChecksumTheReleaseMakes) {
  const std::string text = Flat(ReadFile(Source() / "cmake" / "README.txt.in"));
  const std::string archive = ReadFile(Source() / "cmake" / "Archive.cmake");
  const std::vector<std::string> algorithm =
      Matches(archive, R"(file\((SHA[0-9]+) "\$\{PACKAGE\}")");
  const std::vector<std::string> suffix = Matches(
      archive, R"re(file\(WRITE "\$\{PACKAGE\}(\.[a-z0-9]+)" "\$\{sum\})re");
  ASSERT_EQ(algorithm.size(), 1u) << "cmake/Archive.cmake sums no package";
  ASSERT_EQ(suffix.size(), 1u) << "cmake/Archive.cmake writes no sum first";
  ExpectEvery(text, R"(certutil -hashfile [^ ]+ ([A-Z0-9]+))", algorithm[0]);
  ExpectEvery(text, R"(\.zip(\.[a-z0-9]+)\b)", suffix[0]);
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
