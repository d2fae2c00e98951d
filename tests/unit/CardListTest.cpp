#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Card.h"
#include "CardList.h"
#include "Platform.h"
#include "TempDir.h"
#include "TestSupport.h"
#include "TraceModel.h"

namespace fs = std::filesystem;

namespace {

// n distinct names, each on its own line; the last ends with a line break
// only when finalBreak is set.
std::string NumberedDeck(int n, bool finalBreak) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text += "Card " + std::to_string(i);
    if (i < n || finalBreak) text += "\n";
  }
  return text;
}

// Returns ASCII text as UTF-16 units.
std::u16string AsciiUnits(const std::string& text) {
  return {text.begin(), text.end()};
}

struct DeckCase {
  const char* name;
  std::string fileText;
  std::vector<std::string> chain;
  // The chain where the platform's ANSI code page is a double-byte one, when
  // it differs: the cut keeps such a page's characters whole.
  std::optional<std::vector<std::string>> doubleByteChain = std::nullopt;
};

void PrintTo(const DeckCase& deck, std::ostream* os) { *os << deck.name; }

const std::string k39(39, 'x');
const std::string k38(38, 'x');
const std::string kEAcute = "\xC3\xA9";           // Two bytes in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8.

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

const DeckCase kDecks[] = {
    {"EmptyFile", "", {}},
    {"OneLineWithoutBreak", "Tide Golem", {"Tide Golem"}},
    {"FinalLineBreakStartsNoCard", "a\nb\n", {"a", "b"}},
    {"NoFinalLineBreak", "a\nb", {"a", "b"}},
    {"BlankLastLineIsACard", "a\nb\n\n", {"a", "b", ""}},
    {"LoneLineBreakIsOneEmptyCard", "\n", {""}},
    {"BlankLineInside",
     "Tide Golem\n\nEmber Wisp",
     {"Tide Golem", "", "Ember Wisp"}},
    {"CrLfLikeLf",
     "Tide Golem\r\nEmber Wisp\r\n",
     {"Tide Golem", "Ember Wisp"}},
    {"CrEndingTheFileDropped", "a\r\nb\r", {"a", "b"}},
    {"OnlyOneCrDropped", "ab\r\r\n", {"ab\r"}},
    {"CrInsideKept", "a\rb\n\rc\n", {"a\rb", "\rc"}},
    {"LoneCrIsOneEmptyCard", "\r", {""}},
    {"Utf8KeptByteForByte",
     "\xC3\x86therfl\xC3\xBCgel\n\xD0\x9A\xD1\x80\n",
     {"\xC3\x86therfl\xC3\xBCgel", "\xD0\x9A\xD1\x80"}},
    {"SpacesKept",
     "Ember Wisp  \n  Tide Golem\n",
     {"Ember Wisp  ", "  Tide Golem"}},
    {"NulCutsName",
     std::string("Ash\0Veil\nMoss Drake\n", 20),
     {"Ash", "Moss Drake"}},
    {"NulBeforeCrCutsName", std::string("a\r\0\n\0\r\n", 7), {"a\r", ""}},
    {"NulEndsNameInsideCharacter",
     std::string("Ab\xC3\0\xA9rest\n", 10),
     {"Ab\xC3"}},
    // Its name is empty, but the line has bytes: it is no final line break.
    {"NulFirstLastLineIsACard", std::string("a\n\0b", 4), {"a", ""}},
    {"NameOf39BytesWhole", k39 + "\nnext\n", {k39, "next"}},
    {"NameOf50BytesCut", k39 + "yyyyyyyyyyy\nnext\n", {k39, "next"}},
    {"LongLineEndingInCr", k39 + "yy\r\nnext", {k39, "next"}},
    {"CrAsByte39Dropped",
     std::string(38, 'x') + "\r\n",
     {std::string(38, 'x')}},
    {"CrAsByte40NotKept", k39 + "\r\n", {k39}},
    // A cut inside a UTF-8 character that the line completes falls before
    // the character; any other line is cut at 39 bytes.
    {"Utf8CutBeforeSplitCharacter",
     Repeat(kEAcute, 20) + "\n",
     {Repeat(kEAcute, 19)}},
    {"CutBeforeSplitCapitalEAcute",
     "Br\xC3\xBCnhold, Warden of the Ninth Gates, \xC3\x89loi",
     {"Br\xC3\xBCnhold, Warden of the Ninth Gates, "}},
    {"CutBeforeSplitThreeByteCharacter", k38 + "\xE7\x82\x8E\n", {k38}},
    {"CutBeforeSplitFourByteCharacter",
     "Frost Quill, Scribe of the Wild Card \xF0\x9F\x83\x8F\r\n",
     {"Frost Quill, Scribe of the Wild Card "}},
    {"SplitCharacterBeforeCrLf", k38 + "\xE2\x82\xAC\r\n", {k38}},
    {"CharacterEndingAtByte39Kept",
     std::string(37, 'x') + kEAcute + "ash\n",
     {std::string(37, 'x') + kEAcute}},
    {"AnsiByteAtByte39Kept", k38 + "\xE9lan\n", {k38 + "\xE9"}, {{k38}}},
    {"SurrogateCutAsBytes", k38 + "\xED\xA0\x80\n", {k38 + "\xED"}, {{k38}}},
    {"UnfinishedCharacterCutAsBytes",
     k38 + "\xE2\x82\n",
     {k38 + "\xE2"},
     {{k38}}},
    {"NulInsideSplitCharacter",
     k38 + std::string("\xE2\x82\0\xAC\n", 5),
     {k38 + "\xE2"},
     {{k38}}},
    {"SplitCharacterAfterAnsiCutAsBytes",
     "J\xF6tun" + std::string(33, 'x') + kEAcute + "\n",
     {"J\xF6tun" + std::string(33, 'x') + "\xC3"}},
    // Every byte value once, in order: the line feed splits it in two lines.
    {"EveryByteValue", ByteRange(0, 255), {"", ByteRange(11, 49)}},
    // Not first, where the bytes FF FE would mark the deck as UTF-16.
    {"BinaryLines",
     std::string("\x01\x7F\0\xC3\n\xFF\xFE\x80\n\0\0\n\x9F\r\n", 15),
     {"\x01\x7F", "\xFF\xFE\x80", "", "\x9F"}},
    {"OneMegabyteLine",
     std::string(1 << 20, 'w') + "\r\nnext",
     {std::string(39, 'w'), "next"}},
    // A deck saved as UTF-16, as Windows saves "Unicode" text, reads as its
    // UTF-8 without the byte order mark, under every line rule.
    {"Utf16LittleEndian",
     Utf16LeDeck(
         u"Tide Golem\r\n\u00C6ther Spark\r\n\u6C37\u306E\u5DE8\u4EBA\r\n"),
     {"Tide Golem", "\xC3\x86ther Spark",
      "\xE6\xB0\xB7\xE3\x81\xAE\xE5\xB7\xA8\xE4\xBA\xBA"}},
    {"Utf16BigEndianWithoutFinalBreak",
     Utf16BeDeck(u"Tide Golem\n\n\U0001F0CF Wild"),
     {"Tide Golem", "", "\xF0\x9F\x83\x8F Wild"}},
    {"Utf16ByteOrderMarkAloneIsAnEmptyDeck", "\xFF\xFE", {}},
    {"Utf16SecondByteOrderMarkKept",
     Utf16BeDeck(u"\uFEFFAsh Veil"),
     {"\xEF\xBB\xBF"
      "Ash Veil"}},
    {"Utf16LoneSurrogatesReplaced",
     Utf16LeDeck(u"Ash\xD800 Veil\n\xDC00Moss\n"),
     {"Ash" + kReplacement + " Veil", kReplacement + "Moss"}},
    {"Utf16OddLastByteReplaced",
     Utf16LeDeck(u"Ash Veil\nMoss") + "X",
     {"Ash Veil", "Moss" + kReplacement}},
    {"Utf16OddByteAfterFinalBreakIsACard",
     Utf16BeDeck(u"Ash Veil\n") + "X",
     {"Ash Veil", kReplacement}},
    {"Utf16NulCutsName",
     Utf16LeDeck(std::u16string(u"Ash\0Veil\nMoss", 13)),
     {"Ash", "Moss"}},
    {"Utf16CrKeptInside", Utf16LeDeck(u"ab\r\r\n\rc"), {"ab\r", "\rc"}},
    {"Utf16CutBeforeSplitCharacter",
     Utf16LeDeck(u"Kaito of the Ember Reach, Tidecaller \u708E\u306E\r\n"),
     {"Kaito of the Ember Reach, Tidecaller "}},
    // Only a mark that opens the file makes it UTF-16.
    {"Utf16MarkLaterIsBytes",
     "a\n\xFF\xFE"
     "b",
     {"a",
      "\xFF\xFE"
      "b"}},
    {"HalfAMarkIsAByte", "\xFF", {"\xFF"}},
    {"Utf16FortyCards", Utf16LeDeck(AsciiUnits(NumberedDeck(40, true))),
     NumberedNames(40)},
    {"FortyLinesWithoutBreak", NumberedDeck(40, false), NumberedNames(40)},
    {"FortyLinesWithBreak", NumberedDeck(40, true), NumberedNames(40)},
    {"ThirtyNineLinesWithBreak", NumberedDeck(39, true), NumberedNames(39)},
};

// True where the platform's ANSI code page is a double-byte one: on Windows
// in 932, 936, 949 and 950, whose lead bytes all hold 0xE9.
bool AnsiIsDoubleByte() { return IsAnsiLeadByte(0xE9); }

class ReadRawDeckTest : public testing::TestWithParam<DeckCase> {};

TEST_P(ReadRawDeckTest, ChainCountAndEchoFollowTheLines) {
  const DeckCase& deck = GetParam();
  TempDir dir;
  CardList list(0);
  std::ostringstream out;

  ASSERT_EQ(list.ReadRawDeck(dir.Write("deck.txt", deck.fileText), out), 0);

  const std::vector<std::string>& chain =
      deck.doubleByteChain && AnsiIsDoubleByte() ? *deck.doubleByteChain
                                                 : deck.chain;
  EXPECT_EQ(Names(list.head), chain);
  EXPECT_EQ(list.count, static_cast<std::int32_t>(chain.size()));
  const Card* last = list.head;
  while (last != nullptr && last->next != nullptr) last = last->next;
  EXPECT_EQ(list.tail, last);
  std::string expected = Lines(chain);
  if (chain.size() < 40) {
    expected += "WARNING: Deck size less than 40 cards\n";
  }
  expected += "cards read: " + std::to_string(chain.size()) + "\n";
  EXPECT_EQ(out.str(), expected);
}

INSTANTIATE_TEST_SUITE_P(Decks, ReadRawDeckTest, testing::ValuesIn(kDecks),
                         [](const testing::TestParamInfo<DeckCase>& row) {
                           return std::string(row.param.name);
                         });

#ifdef QUORVANE_EMULATED
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

// Decks past what 32 bits count, sparse so that they take no disk: each
// piece is written at its offset, and the holes between read as NULs.
struct SparseDeckCase {
  const char* name;
  std::vector<std::pair<std::int64_t, std::string>> pieces;
  std::vector<std::string> chain;
};

void PrintTo(const SparseDeckCase& deck, std::ostream* os) { *os << deck.name; }

const SparseDeckCase kSparseDecks[] = {
    // A 32-bit open without large-file support refuses it.
    {"Over2GiBIsRead",
     {{0, "Tide Golem\n"}, {2300000000, "\nEmber Wisp\n"}},
     {"Tide Golem", "", "Ember Wisp"}},
    // A 32-bit count of the line's bytes wraps to the kept name's length,
    // which would take the CR for the name's last byte.
    {"CrEndingALinePast4GiBLeavesTheName",
     {{0, std::string("A\0", 2)}, {std::int64_t{1} << 32, "\r\n"}},
     {"A"}},
};

class SparseDeckTest : public testing::TestWithParam<SparseDeckCase> {};

TEST_P(SparseDeckTest, ReadsEveryLine) {
  // A 64-bit build counts as the native one does, which shows these; under
  // an emulator, reading gigabytes of holes only takes tens of seconds.
  if (kEmulated && sizeof(std::size_t) == 8) {
    GTEST_SKIP() << "shown by the native build";
  }
  const SparseDeckCase& deck = GetParam();
  TempDir dir;
  const fs::path path = dir.path() / "deck.txt";
  {
    std::ofstream file(path, std::ios::binary);
    for (const auto& piece : deck.pieces) {
      file.seekp(piece.first);
      file << piece.second;
    }
    ASSERT_TRUE(file.flush()) << "no sparse file here";
  }
  CardList list(0);
  std::ostringstream out;

  ASSERT_EQ(list.ReadRawDeck(path.u8string(), out), 0);

  EXPECT_EQ(Names(list.head), deck.chain);
  EXPECT_EQ(out.str(), Lines(deck.chain) +
                           "WARNING: Deck size less than 40 cards\n"
                           "cards read: " +
                           std::to_string(deck.chain.size()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Decks, SparseDeckTest, testing::ValuesIn(kSparseDecks),
                         [](const testing::TestParamInfo<SparseDeckCase>& row) {
                           return std::string(row.param.name);
                         });

// One read() of a source: bytes, the end of input (empty), or an error.
using Read = std::optional<std::string>;
const Read kEnd = std::string();
const Read kFail = std::nullopt;

struct SourceCase {
  const char* name;
  std::vector<Read> reads;  // Ends with kEnd or kFail.
  std::int32_t result;
  // The cards echoed; a read deck's chain. A failed read's list is only
  // released.
  std::vector<std::string> cards;
  // The lines on screen before each read. Left empty, they are the lines
  // whose line feed has arrived, as in any deck that is not UTF-16.
  std::vector<std::size_t> linesShown = {};
};

const SourceCase kSources[] = {
    {"ErrorAtFirstRead", {kFail}, -1, {}},
    {"ErrorAfterALine", {"Tide Golem\n", kFail}, -1, {"Tide Golem"}},
    {"LineCutOffByAnErrorIsNoCard",
     {"Tide Golem\nEmber", " Wisp", kFail},
     -1,
     {"Tide Golem"}},
    {"OneEndOfInputEndsTheDeck",
     {"Tide Golem\n", kEnd, "Ember Wisp\n"},
     0,
     {"Tide Golem"}},
    {"LinesSplitAcrossReads",
     {"Tide ", "Golem\r", "\nEmber Wisp", kEnd},
     0,
     {"Tide Golem", "Ember Wisp"}},
    {"LongLineAcrossReads",
     {k39, "yyyy\r", "\nnext\n", kEnd},
     0,
     {k39, "next"}},
    {"SplitCharacterCompletedByLaterReads",
     {k38 + "\xF0", "\x9F", "\x83\x8F Wild\nnext", kEnd},
     0,
     {k38, "next"}},
    {"NulCutsNameAcrossReads",
     {std::string("Ash\0Ve", 6), "il\n", kEnd},
     0,
     {"Ash"}},
    // A first byte that may begin a byte order mark waits for the second.
    {"HalfAMarkWaitsForTheNextRead",
     {"\xFF", "Ash\n", kEnd},
     0,
     {"\xFF"
      "Ash"}},
    {"Utf16MarkSplitAcrossReads",
     {"\xFF", "\xFE" + Utf16Bytes(u"Tide Golem\n", false),
      Utf16Bytes(u"Ember Wisp", false), kEnd},
     0,
     {"Tide Golem", "Ember Wisp"},
     {0, 0, 1, 1}},
    // A line ends when the second byte of its line feed has arrived.
    {"Utf16LineFeedSplitAcrossReads",
     {Utf16BeDeck(u"Tide Golem") + std::string("\0", 1),
      "\n" + Utf16Bytes(u"Ember Wisp\n", true), kEnd},
     0,
     {"Tide Golem", "Ember Wisp"},
     {0, 0, 2}},
    {"Utf16PairSplitAcrossReads",
     {Utf16LeDeck(u"Ash \xD83C"), Utf16Bytes(u"\xDCCF\n", false), kEnd},
     0,
     {"Ash \xF0\x9F\x83\x8F"},
     {0, 0, 1}},
    {"Utf16LineCutOffByAnErrorIsNoCard",
     {Utf16LeDeck(u"Tide Golem\nEmber"), " ", kFail},
     -1,
     {"Tide Golem"},
     {0, 1, 1}},
};

TEST(ReadCardsTest, EchoesEachLineOnArrivalAndFailsOnAReadError) {
  for (const SourceCase& row : kSources) {
    SCOPED_TRACE(row.name);
    CardList list(0);
    std::ostringstream out;
    std::size_t next = 0;
    bool over = false;          // The end of input or an error was handed out.
    std::size_t lineFeeds = 0;  // In every byte handed out so far.
    const std::int32_t result = list.ReadCardsFrom(
        [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
          // Every line that has arrived is on screen before the reader waits
          // for more.
          const std::string shown = out.str();
          EXPECT_EQ(
              static_cast<std::size_t>(
                  std::count(shown.begin(), shown.end(), '\n')),
              row.linesShown.empty() ? lineFeeds : row.linesShown.at(next));
          if (over || next == row.reads.size()) {
            ADD_FAILURE() << "read after the end of input or an error";
            return 0;
          }
          const Read& read = row.reads[next++];
          over = !read || read->empty();
          if (!read) return -1;
          EXPECT_LE(read->size(), size);
          std::copy(read->begin(), read->end(), buffer);
          lineFeeds += static_cast<std::size_t>(
              std::count(read->begin(), read->end(), '\n'));
          return static_cast<std::ptrdiff_t>(read->size());
        },
        out);

    EXPECT_EQ(result, row.result);
    std::string echo = Lines(row.cards);
    if (row.result == 0) {
      EXPECT_EQ(Names(list.head), row.cards);
      echo += "WARNING: Deck size less than 40 cards\ncards read: " +
              std::to_string(row.cards.size()) + "\n";
    }
    EXPECT_EQ(out.str(), echo);
    EXPECT_EQ(list.count, row.result == 0
                              ? static_cast<std::int32_t>(row.cards.size())
                              : 0);
  }
}

// Where the ANSI code page is a double-byte one, a name that is not UTF-8 is
// cut before a character of that page that would not fit whole.
TEST(ReadCardsTest, DoubleByteCodePageKeepsItsCharactersWhole) {
  const struct {
    const char* name;
    std::string line;
    std::size_t keep;
  } kLines[] = {
      {"LeadByteAtByte39", LongShiftJisCard(), 38},
      {"Utf8CardOfTheSameLength", LongUtf8Card(), 39},
      {"AnsiLetterThatIsALeadByte", k38 + "\xE9lan", 38},
      {"CharacterEndingAtByte39", std::string(37, 'x') + "\x82\xA0more", 39},
      {"SingleByteCharacterAtByte39", k38 + "\xB1\xB2", 39},
      // The UTF-8 o-umlaut reads as two characters of 932.
      {"Utf8BeforeShiftJis", "J\xC3\xB6tun" + LongShiftJisCard(), 38},
      {"Utf8CharacterSplitStillCutBeforeIt", k38 + "\xE7\x82\x8E", 38},
  };
  for (const auto& row : kLines) {
    SCOPED_TRACE(row.name);
    const std::string text = row.line + "\r\nnext";
    std::size_t handed = 0;
    CardList list(0);
    DiscardStream discard;
    ASSERT_EQ(list.ReadCardsFrom(
                  [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
                    const std::size_t n = text.copy(buffer, size, handed);
                    handed += n;
                    return static_cast<std::ptrdiff_t>(n);
                  },
                  discard, IsLeadByteIn932),
              0);
    ASSERT_NE(list.head, nullptr);
    EXPECT_EQ(list.head->name, row.line.substr(0, row.keep));
    EXPECT_EQ(Names(list.head).back(), "next");
  }
}

// An output that takes its first writes lines and fails from then on, as a
// full disk does.
struct FailingOutput {
  explicit FailingOutput(int writes) : left(writes) {}
  int left;
  SinkBuffer buffer{[this](const char*, std::size_t size) -> std::ptrdiff_t {
    return left-- > 0 ? static_cast<std::ptrdiff_t>(size) : -1;
  }};
  std::ostream out{&buffer};
};

TEST(ReadCardsTest, NothingMoreIsReadOnceTheEchoFails) {
  FailingOutput output(1);
  int reads = 0;
  CardList list(0);
  const std::int32_t result = list.ReadCardsFrom(
      [&reads](char* buffer, std::size_t) -> std::ptrdiff_t {
        const std::string lines[] = {"Tide Golem\nEmber Wisp\n", "Ash Veil\n"};
        if (reads == 2) return 0;
        const std::string& read = lines[reads++];
        std::copy(read.begin(), read.end(), buffer);
        return static_cast<std::ptrdiff_t>(read.size());
      },
      output.out);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(list.count, 0);
}

TEST(ReadRawDeckTest, UnopenablePathsAreNotFound) {
  TempDir dir;
  const std::string file = dir.Write("deck.txt", "Tide Golem\n");
  std::vector<std::string> paths = {
      "",
      (dir.path() / "missing.txt").string(),
      dir.path().string(),
      file + "/inside.txt",
      file + std::string("\0.bak", 5),  // Would open file, cut at the NUL.
  };
  std::error_code error;
  fs::create_symlink(dir.path() / "gone.txt", dir.path() / "dangling.txt",
                     error);
  if (!error) paths.push_back((dir.path() / "dangling.txt").string());

  for (const auto& path : paths) {
    SCOPED_TRACE("path: '" + path + "'");
    CardList list(1);
    std::ostringstream out;
    EXPECT_EQ(list.ReadRawDeck(path, out), -1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
  }
}

#ifndef _WIN32
TEST(ReadRawDeckTest, DeviceReadsAsADeck) {
  CardList list(0);
  std::ostringstream out;
  ASSERT_EQ(list.ReadRawDeck("/dev/null", out), 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(out.str(),
            "WARNING: Deck size less than 40 cards\ncards read: 0\n");
}
#endif

// Counts its own releases, so a test sees every card freed exactly once.
class CountedCard : public Card {
 public:
  CountedCard(std::string cardName, std::map<std::string, int>& releases)
      : Card(std::move(cardName)), releases_(releases) {}
  ~CountedCard() override { ++releases_[name]; }

 private:
  std::map<std::string, int>& releases_;
};

Card* CountedChain(const std::vector<std::string>& names,
                   std::map<std::string, int>& releases) {
  return Chain(names, [&releases](const std::string& name) {
    return new CountedCard(name, releases);
  });
}

TEST(ReleaseTest, ListReleasesEachCardOnce) {
  const struct {
    const char* name;
    std::vector<std::string> cards;
  } kLists[] = {
      {"ThreeCards", {"Tide Golem", "Ember Wisp", "Moss Drake"}},
      {"NoCards", {}},  // A null head: nothing to release.
  };
  for (const auto& row : kLists) {
    SCOPED_TRACE(row.name);
    std::map<std::string, int> releases;
    {
      CardList list(0);
      list.head = CountedChain(row.cards, releases);
    }
    std::map<std::string, int> once;
    for (const auto& card : row.cards) once[card] = 1;
    EXPECT_EQ(releases, once);
  }
}

TEST(ReleaseTest, DeleteCardsReleasesFromTheGivenCardOn) {
  std::map<std::string, int> releases;
  Card* head =
      CountedChain({"Tide Golem", "Ember Wisp", "Moss Drake"}, releases);
  Card* second = head->next;
  head->next = nullptr;
  CardList::DeleteCards(second);
  EXPECT_EQ(releases,
            (std::map<std::string, int>{{"Ember Wisp", 1}, {"Moss Drake", 1}}));
  CardList::DeleteCards(head);
  EXPECT_EQ(releases["Tide Golem"], 1);
}

// A release by recursion overflows the stack here in an unoptimised build
// (CI has one); an optimised one may make a tail call a loop.
TEST(ReleaseTest, MillionCardDeckReadsAndReleasesWithoutRecursion) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += "Gale Sprite\n";
  DiscardStream discard;
  {
    CardList list(0);
    ASSERT_EQ(list.ReadRawDeck(dir.Write("big.txt", text), discard), 0);
    EXPECT_EQ(list.count, 1000000);
  }
}

TEST(PrintListTest, WritesFromTheGivenCardToTheEnd) {
  std::map<std::string, int> releases;
  CardList list(0);
  list.head = CountedChain({"Tide Golem", "", "Moss Drake"}, releases);
  std::ostringstream out;

  CardList::PrintList(list.head->next, out);
  EXPECT_EQ(out.str(), "\nMoss Drake\n");
  out.str("");
  CardList::PrintList(nullptr, out);
  EXPECT_EQ(out.str(), "");
}

// Returns the offsets that a trace prints, in order.
std::vector<std::size_t> PrintedOffsets(const std::string& trace) {
  std::vector<std::size_t> offsets;
  std::istringstream lines(trace);
  const std::string label = "toffset: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(label, 0) == 0) {
      offsets.push_back(std::stoul(line.substr(label.size())));
    }
  }
  return offsets;
}

// Returns the trace of moving the cards of source at offsets, one a step, as
// the model writes it; empty if an offset is out of range.
std::string ModelTrace(std::vector<std::string> source,
                       const std::vector<std::size_t>& offsets) {
  std::vector<std::string> result;
  std::string trace;
  for (const std::size_t offset : offsets) {
    if (offset >= source.size()) return "";
    trace += TraceStep(source, result, offset);
  }
  return trace;
}

// Runs a shuffle into out, recording its pauses.
struct Shuffled {
  Shuffled(const std::vector<std::string>& names, int seed) {
    CardList holder(0);
    holder.head = CardList::ShuffleList(
        Chain(names), seed, static_cast<std::int32_t>(names.size()), out,
        [this](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    chain = Names(holder.head);
  }
  std::ostringstream out;
  std::vector<std::chrono::milliseconds> pauses;
  std::vector<std::string> chain;
};

// The first seed whose shuffle of deck prints offset first, or 0 if none of
// the first thousand does.
int SeedWithFirstOffset(const std::vector<std::string>& deck,
                        std::size_t offset) {
  for (int seed = 1; seed <= 1000; ++seed) {
    if (PrintedOffsets(Shuffled(deck, seed).out.str()).front() == offset) {
      return seed;
    }
  }
  return 0;
}

TEST(ShuffleListTest, OneCardTrace) {
  Shuffled one({"Tide Golem"}, 7);
  EXPECT_EQ(one.out.str(),
            "toffset: 0\n"
            "indexp: Tide Golem  index: Tide Golem\n"
            "src1\ndst1\nsrc2\ndst2\nTide Golem\n");
  EXPECT_EQ(one.chain, std::vector<std::string>{"Tide Golem"});
  EXPECT_EQ(one.pauses, std::vector<std::chrono::milliseconds>{
                            std::chrono::milliseconds(301)});
}

TEST(ShuffleListTest, TraceMatchesTheModel) {
  const std::vector<std::string> deck = {"Tide Golem", "", "Ember Wisp",
                                         "Moss Drake", "Ash Veil"};
  const struct {
    const char* name;
    std::size_t firstOffset;
  } kRows[] = {
      {"FirstStepTakesHead", 0},
      {"FirstStepTakesLastCard", 4},
      {"FirstStepTakesMiddleCard", 2},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const int seed = SeedWithFirstOffset(deck, row.firstOffset);
    ASSERT_NE(seed, 0) << "no seed starts at offset " << row.firstOffset;
    Shuffled shuffled(deck, seed);
    const std::string trace = shuffled.out.str();
    const std::vector<std::size_t> offsets = PrintedOffsets(trace);
    ASSERT_EQ(offsets.size(), deck.size());
    EXPECT_EQ(trace, ModelTrace(deck, offsets));
    EXPECT_EQ(shuffled.pauses.size(), deck.size());
  }
}

// The offsets are the generator's draws after one srand(seed), one a step,
// each modulo the cards left, and nothing else draws: known values of the two
// runtimes' generators for seed 1, where the platform's is one of them.
TEST(ShuffleListTest, OffsetsAreOneDrawAStepModuloTheCardsLeft) {
  const struct {
    const char* name;
    std::vector<long> draws;  // The first eleven after srand(1).
  } kGenerators[] = {
      {"GnuC",
       {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335,
        719885386, 1649760492, 596516649, 1189641421, 1025202362}},
      {"MicrosoftC",
       {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464,
        5705}},
  };
  std::srand(1);
  const long first = std::rand();
  const auto* const generator = std::find_if(
      std::begin(kGenerators), std::end(kGenerators),
      [first](const auto& known) { return known.draws.front() == first; });
  if (generator == std::end(kGenerators)) {
    GTEST_SKIP() << "this runtime's rand() is neither known generator";
  }
  SCOPED_TRACE(generator->name);
  const std::vector<std::string> deck = NumberedNames(10);
  Shuffled shuffled(deck, 1);
  std::vector<std::size_t> expected;
  for (std::size_t step = 0; step < deck.size(); ++step) {
    expected.push_back(static_cast<std::size_t>(generator->draws[step]) %
                       (deck.size() - step));
  }
  EXPECT_EQ(PrintedOffsets(shuffled.out.str()), expected);
  EXPECT_EQ(std::rand(), generator->draws[deck.size()])
      << "the shuffle drew more or fewer than one number a card";
}

TEST(ShuffleListTest, NoCardsMeansNoTraceAndNoPause) {
  for (std::int32_t count : {0, -1}) {
    SCOPED_TRACE(count);
    std::ostringstream out;
    int pauses = 0;
    EXPECT_EQ(
        CardList::ShuffleList(nullptr, 3, count, out,
                              [&](std::chrono::milliseconds) { ++pauses; }),
        nullptr);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(pauses, 0);
  }
}

TEST(ShuffleListTest, EverySeedGivesAPermutationOfTheSameCards) {
  for (std::int32_t size = 1; size <= 9; ++size) {
    for (int seed = 0; seed < 60; ++seed) {
      SCOPED_TRACE("size " + std::to_string(size) + " seed " +
                   std::to_string(seed));
      std::vector<std::string> names = NumberedNames(size);
      Card* source = Chain(names);
      std::set<const Card*> before;
      for (const Card* card = source; card != nullptr; card = card->next) {
        before.insert(card);
      }
      int pauses = 0;
      DiscardStream discard;
      CardList holder(0);
      holder.head = CardList::ShuffleList(
          source, seed, size, discard, [&](std::chrono::milliseconds pause) {
            EXPECT_EQ(pause, std::chrono::milliseconds(301));
            ++pauses;
          });
      std::set<const Card*> after;
      for (const Card* card = holder.head; card != nullptr; card = card->next) {
        EXPECT_TRUE(after.insert(card).second) << "card met twice";
      }
      EXPECT_EQ(after, before);
      EXPECT_EQ(pauses, size);
    }
  }
}

TEST(ShuffleListTest, SameSeedSameTrace) {
  const std::vector<std::string> deck = NumberedNames(8);
  EXPECT_EQ(Shuffled(deck, 1234).out.str(), Shuffled(deck, 1234).out.str());
}

TEST(ShuffleListTest, CountBeyondTheChainEndsWithTheChain) {
  DiscardStream discard;
  int pauses = 0;
  CardList holder(0);
  holder.head =
      CardList::ShuffleList(Chain({"Tide Golem"}), 5, 3, discard,
                            [&](std::chrono::milliseconds) { ++pauses; });
  EXPECT_EQ(Names(holder.head), std::vector<std::string>{"Tide Golem"});
  EXPECT_EQ(pauses, 1);
}

// A trace that can no longer be written stops the shuffle at once, pauses
// and all, and the cards not yet moved follow the moved ones in their order,
// so the new chain still owns every card. A shuffle that walked the rest of a
// large deck would have put them in a random order.
TEST(ShuffleListTest, FailedTraceEndsTheShuffleAndKeepsEveryCard) {
  // The first step of five cards writes 15 or 16 lines, the second 13 or 14;
  // each step of 2000 cards writes about 4000.
  const struct {
    int cards;
    int writes;
    std::size_t steps;  // Taken, the failing one included.
  } kFailures[] = {{5, 0, 1}, {5, 20, 2}, {2000, 6000, 2}};
  for (const auto& failure : kFailures) {
    SCOPED_TRACE(std::to_string(failure.cards) + " cards, " +
                 std::to_string(failure.writes) + " lines written");
    const std::vector<std::string> deck = NumberedNames(failure.cards);
    FailingOutput output(failure.writes);
    int pauses = 0;
    CardList holder(0);
    holder.head =
        CardList::ShuffleList(Chain(deck), 7, failure.cards, output.out,
                              [&](std::chrono::milliseconds) { ++pauses; });
    const std::vector<std::string> chain = Names(holder.head);
    std::vector<std::string> names = chain;
    std::sort(names.begin(), names.end());
    std::vector<std::string> sortedDeck = deck;
    std::sort(sortedDeck.begin(), sortedDeck.end());
    ASSERT_EQ(names, sortedDeck);
    EXPECT_EQ(pauses, static_cast<int>(failure.steps) - 1);
    std::vector<std::string> unmoved = deck;
    for (std::size_t i = 0; i < failure.steps; ++i) {
      unmoved.erase(std::find(unmoved.begin(), unmoved.end(), chain[i]));
    }
    const std::vector<std::string> rest(
        chain.begin() + static_cast<std::ptrdiff_t>(failure.steps),
        chain.end());
    EXPECT_EQ(rest, unmoved);
  }
}

TEST(ShuffleListTest, EveryOrderOfFourCardsIsAboutEquallyLikely) {
  const std::vector<std::string> deck = {"a", "b", "c", "d"};
  constexpr int kPerOrder = 500;
  constexpr int kOrders = 24;
  std::map<std::vector<std::string>, int> seen;
  DiscardStream discard;
  for (int seed = 0; seed < kPerOrder * kOrders; ++seed) {
    CardList holder(0);
    holder.head = CardList::ShuffleList(Chain(deck), seed, 4, discard,
                                        [](std::chrono::milliseconds) {});
    ++seen[Names(holder.head)];
  }
  ASSERT_EQ(seen.size(), 24u);
  double chiSquare = 0;
  for (const auto& order : seen) {
    const double diff = order.second - kPerOrder;
    chiSquare += diff * diff / kPerOrder;
  }
  // 23 degrees of freedom: 80 is far beyond any fair generator's reach.
  EXPECT_LT(chiSquare, 80.0);
}

}  // namespace
