// Runs of the built program, with standard input from the test and standard
// output and error captured in files: what every platform shares. Each
// platform's own runs are in QuorvaneTestPosix.cpp or
// QuorvaneTestWindows.cpp, which CMake chooses.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Program.h"
#include "Runs.h"
#include "TempDir.h"
#include "TestSupport.h"
#include "TraceModel.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Every byte value but the line feed, from first on, so a deck of it is one
// line.
std::string BytesFrom(int first) {
  return ByteRange(first, '\n' - 1) + ByteRange('\n' + 1, 255);
}

// Binary decks of one line each: one cut at its NUL, one cut after 39 bytes.
// FF FE is not first, where it would mark the deck as UTF-16.
const std::string kNulBinary =
    std::string("\x80\xFF\xFE\xC3\x28\0", 6) + BytesFrom(0) + BytesFrom(0);
const std::string kHighBinary = BytesFrom(1) + BytesFrom(0) + "\r";
const std::string kMegabyteLine = std::string(1 << 20, 'w') + "\r\n";

// Deck and card names in three scripts, in UTF-8: Jotun with an o-umlaut,
// Czech words with hacek and acute accents, Japanese kanji and kana.
const std::string kJotunDeck = "J\xC3\xB6tun.txt";
const std::string kJotunCard = "J\xC3\xB6tun Brute";
const std::string kCzechDeck =
    "\xC4\x8C"
    "arod\xC4\x9Bj.txt";
const std::string kCzechCard =
    "P\xC5\x99\xC3\xAD\xC5\xA1"
    "ern\xC3\xBD sk\xC5\x99"
    "et";
const std::string kJapaneseDeck = "\xE7\x82\x8E\xE3\x81\xAE\xE7\xAB\x9C.txt";
const std::string kJapaneseCard =
    "\xE6\xB0\xB7\xE3\x81\xAE\xE5\xB7\xA8\xE4\xBA\xBA";
// Koshchei, in Cyrillic: its first letter is 1A 04 in UTF-16 LE, and 0x1A
// would end text read in Windows' text mode.
const std::u16string kRussianDeck16 = u"\u041A\u043E\u0449\u0435\u0439.txt";
const std::string kRussianDeck = "\xD0\x9A\xD0\xBE\xD1\x89\xD0\xB5\xD0\xB9.txt";

// Lines longer than 39 bytes. In the first three the cut at 39 bytes falls
// inside a character, which the name then leaves out; the ANSI line and the
// surrogate's bytes are not UTF-8, so they are cut at 39 bytes.
const std::string kEloiCard =
    "Br\xC3\xBCnhold, Warden of the Ninth Gates, \xC3\x89loi the Pale";
const std::string kKaitoCard =
    "Kaito of the Ember Reach, Tidecaller \xE7\x82\x8E\xE3\x81\xAE\xE7\xAB\x9C";
const std::string kAceCard =
    "Gale Sprite, Dealer of the Lost Ace \xF0\x9F\x83\x8F";
const std::string kAnsiCard =
    "Sorci\xE8re Noire, Keeper of the Dark Caf\xE9 Royale";
const std::string kSurrogateCard =
    "Hollow Cipher, Keeper of the Old Vault\xED\xA0\x80 Rune";

// Decks saved as UTF-16, as Notepad's "Unicode" and "UTF-16 BE" and
// PowerShell's ">" save them: their cards are the UTF-8 of their text.
const std::string kLittleEndianDeck =
    Utf16LeDeck(u"\u00C6ther Spark\r\n");  // With a final line break.
const std::string kBigEndianDeck = Utf16BeDeck(u"\u6C37\u306E\u5DE8\u4EBA");
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD.

// A deck in folders whose path, from the working directory on, is longer
// than the 260 units that Windows' plain form of a path allows.
std::string LongDeckPath() {
  std::string path;
  for (int depth = 0; depth < 6; ++depth) path += std::string(50, 'f') + "/";
  return path + "golem.txt";
}

// A name of exactly length bytes for a deck in the working directory, its
// length made of "./": the system shortens it before any file system sees
// it, so that only the program's own bound and the kernel's refuse it.
std::string NameOfLength(std::size_t length) {
  const std::string file = length % 2 == 0 ? "gg.txt" : "g.txt";
  std::string name;
  while (name.size() + file.size() < length) name += "./";
  return name + file;
}

// Standard input is a pipe in every run, never a terminal.
const RunCase kSharedRuns[] = {
    {"MissingFirstDeckEndsRun", "missing.txt\ngolem.txt\n",
     kBanner + kFirstPrompt + kNotFound},
    {"MissingSecondDeckEndsRun", "golem.txt\nmissing.txt\nq\n",
     kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kNotFound},
    {"DirectoryIsNotFound", "decks\n", kBanner + kFirstPrompt + kNotFound},
    {"EmptyInputAtFirstPrompt", "", kBanner + kFirstPrompt + kNotFound},
    {"EndOfInputAtSecondPrompt", "golem.txt",
     kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kNotFound},
    {"TwoNamesOnOneLine", "golem.txt wisp.txt\nq\n", kFullRun},
    {"SpaceEndsFileName", "golem.txt wisp.txt extra words\nq\n", kFullRun},
    {"CrLfInput", "golem.txt\r\nwisp.txt\r\nq\r\n", kFullRun},
    {"EndOfInputEndsQuitWait", "golem.txt\nwisp.txt\nQ\nquit", kFullRun},
    {"EndOfInputAtFirstQuitLine", "golem.txt\nwisp.txt", kFullRun},
    {"EndOfInputAfterSecondName", "golem.txt\nwisp.txt\n", kFullRun},
    {"OnlyWhiteSpaceInput", " \n\t\r\n\n", kBanner + kFirstPrompt + kNotFound},
    // Only a byte order mark that opens the input is passed over, as a names
    // file saved "with BOM" has one; a deck's stays its first card's.
    {"ByteOrderMarkOpeningTheInputIsNoPartOfTheName",
     "\xEF\xBB\xBFgolem.txt\r\nbom.txt\r\nq\r\n",
     kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt +
         OneCardDeck("\xEF\xBB\xBF"
                     "Ash Veil"),
     {{"bom.txt",
       "\xEF\xBB\xBF"
       "Ash Veil\n"}}},
    {"ByteOrderMarkAloneOnTheFirstLine",
     "\xEF\xBB\xBF\ngolem.txt\nwisp.txt\nq\n", kFullRun},
    {"ByteOrderMarkBeforeTheSecondNameStaysInIt",
     "golem.txt\n\xEF\xBB\xBFwisp.txt\nq\n",
     kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt +
         OneCardDeck("Ash Veil"),
     {{"\xEF\xBB\xBFwisp.txt", "Ash Veil\n"}}},
    {"PartOfAByteOrderMarkStaysInTheName", "\xEF\xBBgolem.txt\n",
     kBanner + kFirstPrompt + kNotFound},
    // A names file saved as UTF-16, as Notepad and Windows PowerShell 5.1's
    // ">" save one, gives its text: the mark is no part of the first name.
    {"Utf16NamesFileOpensItsDecks",
     Utf16LeDeck(u"golem.txt\r\nwisp.txt\r\nq\r\n"), kFullRun},
    {"Utf16NamesInAnyLanguageOpen",
     Utf16LeDeck(kRussianDeck16 + u" \u708E\u306E\u7ADC.txt\r\n"),
     kBanner + kFirstPrompt + OneCardDeck(kJotunCard) + kSecondPrompt +
         OneCardDeck(kJapaneseCard),
     {{kRussianDeck, kJotunCard + "\r\n"}, {kJapaneseDeck, kJapaneseCard}}},
    {"Utf16LoneSurrogateInANameIsReplaced",
     Utf16BeDeck(u"Ash\xD800.txt\nwisp.txt\n"),
     kBanner + kFirstPrompt + OneCardDeck("Ash Veil") + kSecondPrompt +
         kSecondDeck,
     {{"Ash" + kReplacement + ".txt", "Ash Veil\n"}}},
    {"Utf16MarkAfterTheStartIsPartOfTheName", "golem.txt\n\xFF\xFEwisp.txt\n",
     kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kNotFound},
    // Cut at the NUL, the name would open golem.txt.
    {"NulInFileNameIsNotFound", std::string("golem.txt\0.bak wisp.txt\n", 24),
     kBanner + kFirstPrompt + kNotFound},
    {"NullDeviceIsAnEmptyDeck",
     std::string(kNullDevice) + "\n" + kNullDevice + "\nq\n",
     kBanner + kFirstPrompt + kEmptyDeck + kSecondPrompt + kEmptyDeck},
    {"BinaryDecks",
     "cut-at-nul.bin\nhigh.bin\nq\n",
     kBanner + kFirstPrompt + OneCardDeck("\x80\xFF\xFE\xC3\x28") +
         kSecondPrompt + OneCardDeck(BytesFrom(1).substr(0, 39)),
     {{"cut-at-nul.bin", kNulBinary}, {"high.bin", kHighBinary}}},
    {"OneMegabyteLine",
     "long.txt\ngolem.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(std::string(39, 'w')) +
         kSecondPrompt + kFirstDeck,
     {{"long.txt", kMegabyteLine}}},
    {"LastLineWithoutBreak",
     "drake.txt\ndrake.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck("Moss Drake") + kSecondPrompt +
         OneCardDeck("Moss Drake"),
     {{"drake.txt", "Moss Drake"}}},
    // Read as text on Windows, the line would lose both carriage returns.
    {"DeckLineLosesOneCarriageReturn",
     "crcr.txt\nwisp.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck("ab\r") + kSecondPrompt + kSecondDeck,
     {{"crcr.txt", "ab\r\r\n"}}},
    // Windows opens them by their UTF-16 names; the cards stay bytes.
    {"Utf8DeckNamesOpen",
     kJotunDeck + "\n" + kCzechDeck + "\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kJotunCard) + kSecondPrompt +
         OneCardDeck(kCzechCard),
     {{kJotunDeck, kJotunCard + "\n"}, {kCzechDeck, kCzechCard + "\r\n"}}},
    {"JapaneseDeckNameOpens",
     kJapaneseDeck + "\ngolem.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kJapaneseCard) + kSecondPrompt +
         kFirstDeck,
     {{kJapaneseDeck, kJapaneseCard}}},
    {"NamesCutBeforeASplitCharacter",
     "eloi.txt\nkaito.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kEloiCard.substr(0, 38)) +
         kSecondPrompt + OneCardDeck(kKaitoCard.substr(0, 37)),
     {{"eloi.txt", kEloiCard + "\n"}, {"kaito.txt", kKaitoCard + "\r\n"}}},
    // In a double-byte code page, 0xE9 is a lead byte.
    {"FourByteCharacterLeftOutAnsiByteKept",
     "ace.txt\nansi.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kAceCard.substr(0, 36)) +
         kSecondPrompt + OneCardDeck(kAnsiCard.substr(0, 39)),
     {{"ace.txt", kAceCard}, {"ansi.txt", kAnsiCard + "\r\n"}},
     kBanner + kFirstPrompt + OneCardDeck(kAceCard.substr(0, 36)) +
         kSecondPrompt + OneCardDeck(kAnsiCard.substr(0, 38))},
    {"SurrogateBytesCutAtByte39",
     "cipher.txt\ngolem.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kSurrogateCard.substr(0, 39)) +
         kSecondPrompt + kFirstDeck,
     {{"cipher.txt", kSurrogateCard + "\n"}},
     kBanner + kFirstPrompt + OneCardDeck(kSurrogateCard.substr(0, 38)) +
         kSecondPrompt + kFirstDeck},
    {"DoubleByteCardCutBesideAUtf8CardOfTheSameLength",
     "sjis.txt\nutf8.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(LongShiftJisCard().substr(0, 39)) +
         kSecondPrompt + OneCardDeck(LongUtf8Card().substr(0, 39)),
     {{"sjis.txt", LongShiftJisCard() + "\r\n"},
      {"utf8.txt", LongUtf8Card() + "\r\n"}},
     kBanner + kFirstPrompt + OneCardDeck(LongShiftJisCard().substr(0, 38)) +
         kSecondPrompt + OneCardDeck(LongUtf8Card().substr(0, 39))},
    // Decks travel: one saved as UTF-16 on Windows reads the same anywhere.
    {"Utf16DecksReadAsTheirText",
     "le.txt\nbe.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck("\xC3\x86ther Spark") +
         kSecondPrompt + OneCardDeck(kJapaneseCard),
     {{"le.txt", kLittleEndianDeck}, {"be.txt", kBigEndianDeck}}},
    {"Utf16LoneSurrogateAndOddLastByteReplaced",
     "surrogate.txt\nodd.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck("Ash" + kReplacement + " Veil") +
         kSecondPrompt + OneCardDeck("Moss Drake" + kReplacement),
     {{"surrogate.txt", Utf16LeDeck(u"Ash\xD800 Veil\r\n")},
      {"odd.txt", Utf16BeDeck(u"Moss Drake") + "\n"}}},
    {"Utf16LongCardsCutBeforeASplitCharacter",
     "kaito.txt\nace.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kKaitoCard.substr(0, 37)) +
         kSecondPrompt + OneCardDeck(kAceCard.substr(0, 36)),
     {{"kaito.txt", Utf16LeDeck(u"Kaito of the Ember Reach, Tidecaller "
                                u"\u708E\u306E\u7ADC\r\n")},
      {"ace.txt",
       Utf16BeDeck(u"Gale Sprite, Dealer of the Lost Ace \U0001F0CF")}}},
    {"DeckPathOver260Opens",
     LongDeckPath() + "\nwisp.txt\nq\n",
     kFullRun,
     {{LongDeckPath(), "Tide Golem\n"}}},
    // Names are held up to 4096 bytes; a longer one is no deck, even where
    // the system opens it. Linux itself opens no path of 4096 bytes or more.
    {"NameOf4095BytesOpens",
     NameOfLength(4095) + "\nwisp.txt\nq\n",
     kFullRun,
     {{"g.txt", "Tide Golem\n"}}},
    {"NameOf4096BytesIsTheLongestTried",
     NameOfLength(4096) + "\nwisp.txt\nq\n",
     kOpensNameOf4096Bytes ? kFullRun : kBanner + kFirstPrompt + kNotFound,
     {{"gg.txt", "Tide Golem\n"}}},
    // Decks under both the whole name and its first 4096 bytes: neither is
    // opened.
    {"NameOf4097BytesIsNotFound",
     NameOfLength(4096) + "x\nwisp.txt\nq\n",
     kBanner + kFirstPrompt + kNotFound,
     {{"gg.txt", "Tide Golem\n"}, {"gg.txtx", "Tide Golem\n"}}},
};

class RunTest : public QuorvaneTest,
                public testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, TranscriptAndExitStatus) {
  const RunCase& run = GetParam();
  for (const auto& deck : run.decks) {
    // A first try, as TempDir::Write fails the row where no file is made.
    std::ofstream(dir_.path() / fs::u8path(deck.first), std::ios::binary)
        .close();
    if (CannotNameHere(dir_, fs::u8path(deck.first))) {
      GTEST_SKIP() << "this system makes no file named " << deck.first;
    }
    dir_.Write(deck.first, deck.second);
  }
  Program program(dir_.path());
  program.Send(run.input);
  program.CloseInput();
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Output(), run.doubleByteTranscript && AnsiIsDoubleByte()
                                  ? *run.doubleByteTranscript
                                  : run.transcript);
  EXPECT_EQ(program.Errors(), "");
}

// The shared rows, then the platform's.
std::vector<RunCase> AllRuns() {
  std::vector<RunCase> runs(std::begin(kSharedRuns), std::end(kSharedRuns));
  for (RunCase& run : PlatformRuns()) runs.push_back(std::move(run));
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, testing::ValuesIn(AllRuns()),
                         [](const testing::TestParamInfo<RunCase>& row) {
                           return std::string(row.param.name);
                         });

// Returns once the program has read everything sent, or after timeout.
void WaitUntilRead(const Program& program, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (program.Unread().value_or(0) > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// With input left open, only a line that is exactly "q" may end the run.
TEST_F(QuorvaneTest, PromptsShowBeforeInputAndOnlyQEndsTheWait) {
  const struct {
    const char* name;
    std::string ignored;
    std::string quit;
  } kWaits[] = {
      {"NearMisses", "Q\n q\nq \nquit\n\n", "q\n"},
      {"CrLf", "\r\n", "q\r\n"},
  };
  for (const auto& wait : kWaits) {
    SCOPED_TRACE(wait.name);
    Program program(dir_.path());
    ASSERT_TRUE(program.WaitForOutput(kBanner + kFirstPrompt, kRunLimit));
    program.Send("golem.txt\n");
    ASSERT_TRUE(program.WaitForOutput(
        kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt, kRunLimit));
    program.Send("wisp.txt\n");
    ASSERT_TRUE(program.WaitForOutput(kFullRun, kRunLimit));
    // Sent during the last step's pause, the lines are read once it is over;
    // from then on, a second is time enough to end on a wrong one.
    program.Send(wait.ignored);
    // Where the platform cannot tell when they are read, the pause is waited
    // out instead.
    if (!program.Unread()) std::this_thread::sleep_for(kStepPause);
    WaitUntilRead(program, kRunLimit);
    ASSERT_EQ(program.Unread().value_or(0), 0u) << "the lines were never read";
    EXPECT_FALSE(program.Wait(milliseconds(1000))) << "ended before \"q\"";
    program.Send(wait.quit);
    EXPECT_EQ(program.Wait(kRunLimit), 0);
    EXPECT_EQ(program.Errors(), "");
  }
}

// The quit line of a names file saved as UTF-16 is its text too: with the
// input left open, only "q" can end the run.
TEST_F(QuorvaneTest, Utf16InputEndsOnItsQuitLine) {
  const struct {
    const char* name;
    std::string input;
  } kInputs[] = {
      {"LittleEndianCrLf", Utf16LeDeck(u"golem.txt\r\nwisp.txt\r\nQ\r\nq\r\n")},
      {"BigEndianLf", Utf16BeDeck(u"golem.txt wisp.txt\nquit\nq\n")},
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input.name);
    Program program(dir_.path());
    program.Send(input.input);
    EXPECT_EQ(program.Wait(kRunLimit), 0) << "still waiting for \"q\"";
    EXPECT_EQ(program.Output(), kFullRun);
    EXPECT_EQ(program.Errors(), "");
  }
}

// Checks that text from pos holds the whole trace of shuffling deck, step by
// step against the model, and moves pos past it. Returns the shuffled order;
// offsets, if given, gets the offset of each step.
std::vector<std::string> ExpectTrace(
    const std::string& text, std::size_t& pos, std::vector<std::string> deck,
    std::vector<std::size_t>* offsets = nullptr) {
  std::vector<std::string> result;
  while (!deck.empty()) {
    const std::string label = "toffset: ";
    if (text.compare(pos, label.size(), label) != 0) {
      ADD_FAILURE() << "no step at: " << text.substr(pos, 80);
      return result;
    }
    const std::size_t offset = std::stoul(text.substr(pos + label.size()));
    if (offset >= deck.size()) {
      ADD_FAILURE() << "offset " << offset << " out of range";
      return result;
    }
    if (offsets != nullptr) offsets->push_back(offset);
    const std::string step = TraceStep(deck, result, offset);
    if (text.compare(pos, step.size(), step) != 0) {
      ADD_FAILURE() << "step differs from the model:\n" << step;
      return result;
    }
    pos += step.size();
  }
  return result;
}

std::string Take(const std::string& text, std::size_t& pos,
                 const std::string& expected) {
  std::string found = text.substr(pos, expected.size());
  pos += expected.size();
  return found;
}

// Returns the offsets that the C library's generator picks, seeded with
// second as the program seeds it, for a deck of size cards.
std::vector<std::size_t> GeneratorOffsets(std::time_t second,
                                          std::size_t size) {
  std::srand(static_cast<unsigned>(second));
  std::vector<std::size_t> offsets;
  for (std::size_t remaining = size; remaining > 0; --remaining) {
    offsets.push_back(static_cast<std::size_t>(std::rand()) % remaining);
  }
  return offsets;
}

// Each deck is shuffled at the pace, seeded from the calendar clock: its
// trace is the one the generator gives for some second of the run, so that
// no two games alike are dealt alike.
TEST_F(QuorvaneTest, FullRunShufflesBothDecksAtThePace) {
  const std::vector<std::string> first = {"Tide Golem", "", "Ember Wisp"};
  // Six cards, so that a shuffle from another seed is not this one by chance.
  const std::vector<std::string> second = {"Moss Drake",  "Ash Veil",
                                           "Gale Sprite", "Cinder Hound",
                                           "Frost Lynx",  "Reef Warden"};
  dir_.Write("first.txt", Lines(first));
  dir_.Write("second.txt", Lines(second));
  const std::string report =
      "WARNING: Deck size less than 40 cards\ncards read: ";
  const std::time_t firstSecond = std::time(nullptr);
  const auto start = std::chrono::steady_clock::now();
  Program program(dir_.path());
  program.Send("first.txt\nsecond.txt\n");
  program.CloseInput();
  // When each step's first line shows, to within the polling's few
  // milliseconds.
  std::vector<std::chrono::steady_clock::time_point> steps;
  const auto countSteps = [&program, &steps] {
    const std::string text = program.Output();
    const std::string label = "toffset: ";
    std::size_t shown = 0;
    for (std::size_t at = text.find(label); at != std::string::npos;
         at = text.find(label, at + 1)) {
      ++shown;
    }
    steps.resize(shown, std::chrono::steady_clock::now());
  };
  while (!program.Wait(milliseconds(0)) &&
         std::chrono::steady_clock::now() < start + kRunLimit) {
    countSteps();
    std::this_thread::sleep_for(milliseconds(2));
  }
  ASSERT_EQ(program.Wait(kRunLimit), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const std::time_t lastSecond = std::time(nullptr);
  countSteps();
  const std::string text = program.Output();

  std::size_t pos = 0;
  const std::string head1 =
      kBanner + kFirstPrompt + Lines(first) + report + "3\n  --Deck accepted\n";
  EXPECT_EQ(Take(text, pos, head1), head1);
  std::vector<std::size_t> offsets[2];
  std::vector<std::string> shuffled =
      ExpectTrace(text, pos, first, &offsets[0]);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled,
            (std::vector<std::string>{"", "Ember Wisp", "Tide Golem"}));
  const std::string head2 =
      kSecondPrompt + Lines(second) + report + "6\n  --Deck accepted\n";
  EXPECT_EQ(Take(text, pos, head2), head2);
  shuffled = ExpectTrace(text, pos, second, &offsets[1]);
  std::sort(shuffled.begin(), shuffled.end());
  std::vector<std::string> sortedSecond = second;
  std::sort(sortedSecond.begin(), sortedSecond.end());
  EXPECT_EQ(shuffled, sortedSecond);
  EXPECT_EQ(pos, text.size()) << "left over: " << text.substr(pos);
  EXPECT_EQ(program.Errors(), "");

  for (const auto& deck : offsets) {
    bool seeded = false;
    for (std::time_t at = firstSecond; at <= lastSecond && !seeded; ++at) {
      seeded = GeneratorOffsets(at, deck.size()) == deck;
    }
    EXPECT_TRUE(seeded) << "a shuffle seeded by no second from " << firstSecond
                        << " to " << lastSecond;
  }
  // Nine steps, each followed by its pause: a lower bound on them all, and
  // an upper one on the fastest step alone, which load cannot stretch as it
  // can stretch their sum.
  EXPECT_GE(std::chrono::duration_cast<milliseconds>(elapsed).count(),
            9 * kStepPause.count())
      << "ms for nine steps";
  ASSERT_EQ(steps.size(), 9u);
  auto fastest = kRunLimit;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    fastest = std::min(fastest, std::chrono::duration_cast<milliseconds>(
                                    steps[i] - steps[i - 1]));
  }
  EXPECT_LT(fastest.count(), 450) << "ms, the fastest step";
}

// Input that never ends a word or a line is read through, not held: 64 MiB
// of it adds next to nothing to the program's peak over a run that reads
// none. Both peaks are taken alike, while the program waits for more input,
// so that an emulator's own memory and the runtime's are left out.
TEST_F(QuorvaneTest, EndlessWordAndQuitLineHoldLittleMemory) {
  const std::string block(std::size_t{1} << 20, 'q');
  constexpr int kBlocks = 64;
  const struct {
    const char* name;
    std::string before;
    std::string shown;  // While the program waits for the rest.
    std::string after;
    std::string transcript;
  } kInputs[] = {
      {"FileNameWord", "", kBanner + kFirstPrompt, "",
       kBanner + kFirstPrompt + kNotFound},
      {"QuitLine", "golem.txt\nwisp.txt\n", kFullRun, "\nq\n", kFullRun},
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input.name);
    std::optional<long> peaks[2];
    for (const int blocks : {0, kBlocks}) {
      Program program(dir_.path());
      program.Send(input.before);
      for (int i = 0; i < blocks; ++i) program.Send(block);
      ASSERT_TRUE(program.WaitForOutput(input.shown, kRunLimit));
      WaitUntilRead(program, kRunLimit);
      peaks[blocks == 0 ? 0 : 1] = program.PeakKiB();
      program.Send(input.after);
      program.CloseInput();
      EXPECT_EQ(program.Wait(kRunLimit), 0);
      EXPECT_EQ(program.Output(), input.transcript);
      EXPECT_EQ(program.Errors(), "");
    }
    // Holding the input would add 64 MiB; a sixteenth of that is the bound.
    // Between two runs alike the peak itself moves by up to 600 KiB under
    // Wine and 300 KiB with the sanitizers, which hold freed memory back.
    constexpr long kAddedKiB = kBlocks * 1024 / 16;
    ASSERT_TRUE(peaks[0] && peaks[1]);
    EXPECT_LT(*peaks[1] - *peaks[0], kAddedKiB)
        << "peak " << *peaks[1] << " KiB, without the input " << *peaks[0];
  }
}

// A deck whose writer is slow: each line must show as soon as it has come,
// however much the writer sends at once, and the writer's one end of input
// ends the deck.
TEST_F(QuorvaneTest, SlowDeckEchoesEachLineOnArrival) {
  DeckPipe deck(dir_.path());
  Program program(dir_.path());
  program.Send(deck.Name() + "\n");
  program.CloseInput();
  ASSERT_TRUE(deck.Connect(kRunLimit)) << "the program never opened the deck";
  const std::string line = "Tide Golem\n";
  ASSERT_TRUE(deck.Write(line));
  EXPECT_TRUE(program.WaitForOutput(kBanner + kFirstPrompt + line, kRunLimit))
      << "echo held back while the writer waits";
  // Far more than the pipe holds: the write waits for the reader.
  ASSERT_TRUE(deck.Write(kMegabyteLine)) << "a long line not sent whole";
  deck.Close();
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  ExpectShortDeckThenNotFound(program.Output(),
                              {"Tide Golem", std::string(39, 'w')});
}

// A deck that is the program's own output would grow with every card it
// echoes, for ever; through a pipe or a FIFO the program would read its own
// banner and then wait for ever, since it holds the writing end itself.
TEST_F(QuorvaneTest, OwnOutputIsNotFound) {
  Streams streams;
  streams.output = Streams::Output::kPath;
  streams.outputPath = dir_.path() / "out.txt";
  Program program(dir_.path(), streams);
  program.Send("out.txt\ngolem.txt\n");
  program.CloseInput();
  // Not kRunLimit: a run reading its own echo fills the disk as it goes.
  EXPECT_EQ(program.Wait(milliseconds(5000)), 0);
  EXPECT_EQ(program.Output(), kBanner + kFirstPrompt + kNotFound);
  EXPECT_EQ(program.Errors(), "");
}

// A deck that this user may not read is not found, as a missing one. Root
// reads any file, so as root the program runs as a user without that right.
TEST_F(QuorvaneTest, UnreadableDeckIsNotFound) {
  const fs::path deck = fs::u8path(dir_.Write("locked.txt", "Tide Golem\n"));
  fs::permissions(deck, fs::perms::none);
  Streams streams;
  if (std::ifstream(deck).is_open()) {
    if (!Program::CanRunUnprivileged(dir_.path())) {
      GTEST_SKIP() << "this user reads a file without read permission, and "
                      "cannot start the program as a user who does not";
    }
    streams.unprivileged = true;
  }
  Program program(dir_.path(), streams);
  program.Send("golem.txt\nlocked.txt\n");
  program.CloseInput();
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Output(),
            kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kNotFound);
  EXPECT_EQ(program.Errors(), "");
}

// Input that fails is not its end: the run ends as it would there, and the
// reason goes to standard error with status 1, so that a script can tell it
// from a player who ended the input.
TEST_F(QuorvaneTest, FailedInputEndsTheRunWithStatusOne) {
  std::vector<FailedInput> inputs = {
      {"WriteOnly", Streams::Input::kWriteOnly, "Bad file descriptor"}};
  for (FailedInput& input : PlatformFailedInputs()) {
    inputs.push_back(std::move(input));
  }
  for (const FailedInput& input : inputs) {
    SCOPED_TRACE(input.name);
    Streams streams;
    streams.input = input.input;
    Program program(dir_.path(), streams);
    EXPECT_EQ(program.Wait(kRunLimit), 1);
    EXPECT_EQ(program.Output(), kBanner + kFirstPrompt + kNotFound);
    ExpectReadErrorLine(program.Errors(),
                        "quorvane: read error: ", input.error);
  }
}

// Output that cannot be written ends the run at once with status 1 and the
// reason on standard error, in one write, whatever stage it fails in; a
// script must not take a lost transcript for a written one. Input left open
// must not be waited on then, nor read.
TEST_F(QuorvaneTest, FailedOutputEndsTheRunWithStatusOne) {
  // A run that went on regardless would pause after every card, past
  // kRunLimit.
  constexpr int kCards = 120;
  static_assert(kCards * kStepPause > kRunLimit);
  dir_.Write("many.txt", Lines(NumberedNames(kCards)));
  std::vector<FailedOutput> outputs = {
      {"ReaderGoneMidDeck", Streams::Output::kPipe, 40, ClosedPipeWords()}};
  for (FailedOutput& output : PlatformFailedOutputs()) {
    outputs.push_back(std::move(output));
  }
  for (const FailedOutput& output : outputs) {
    SCOPED_TRACE(output.name);
    Streams streams;
    streams.output = output.output;
    streams.outputPath = "/dev/full";
    std::error_code error;
    if (output.output == Streams::Output::kPath &&
        !fs::exists(streams.outputPath, error)) {
      std::cout << "Row " << output.name << " skipped: no "
                << streams.outputPath.string() << " on this system\n";
      continue;
    }
    if (output.silentWrites) {
      const fs::path shim = TreePath("silent_write");
      if (shim.empty()) {
        std::cout << "Row " << output.name
                  << " skipped: no shim to preload here\n";
        continue;
      }
      streams.environment = {"LD_PRELOAD=" + shim.string()};
    }
    streams.input = output.input;
    streams.nonBlocking = output.nonBlocking;
    streams.fileSizeLimit = output.fileSizeLimit;
    streams.fileSizeSignal = output.fileSizeSignal;
    streams.errorPackets = true;  // Each write to standard error apart.
    Program program(dir_.path(), streams);
    program.Send(output.sent);
    if (!output.inputOpen) program.CloseInput();
    if (output.output == Streams::Output::kPipe) {
      EXPECT_EQ(ReadThenLeave(program, output.readBeforeClosing).substr(0, 8),
                "Quorvane");
    }
    EXPECT_EQ(program.Wait(kRunLimit), output.status)
        << "no status: the run went on with nowhere to write";
    if (output.fileSizeLimit > 0) {
      EXPECT_EQ(program.Output(),
                (kBanner + kFirstPrompt)
                    .substr(0, static_cast<std::size_t>(output.fileSizeLimit)));
    }
    ExpectErrorLine(program, output.error.empty()
                                 ? ""
                                 : "quorvane: write error: " + output.error);
  }
}

}  // namespace

void ExpectShortDeckThenNotFound(const std::string& text,
                                 const std::vector<std::string>& cards) {
  std::size_t pos = 0;
  const std::string head = kBanner + kFirstPrompt + Lines(cards) +
                           "WARNING: Deck size less than 40 cards\n"
                           "cards read: " +
                           std::to_string(cards.size()) +
                           "\n  --Deck accepted\n";
  EXPECT_EQ(Take(text, pos, head), head);
  ExpectTrace(text, pos, cards);
  EXPECT_EQ(text.substr(pos), kSecondPrompt + kNotFound);
}
