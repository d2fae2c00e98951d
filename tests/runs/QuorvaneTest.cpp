// Runs of the built program, with standard input from the test and standard
// output and error captured in files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Program.h"
#include "TempDir.h"
#include "TestSupport.h"
#include "TraceModel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kRunLimit{30000};  // A hang fails instead of blocking.
constexpr milliseconds kStepPause{301};   // After each step of a shuffle.

// The banner is a literal in the program; matching it to the project's
// version here keeps the two from drifting apart between releases.
const std::string kBanner = "Quorvane " QUORVANE_VERSION "\n\n";
const std::string kFirstPrompt = "Mishra's deck: ";
const std::string kSecondPrompt = "Urza's deck: ";
const std::string kNotFound = "  --Deck not found\n";

// Echo, report and trace of a one-card deck, whose trace no seed changes.
std::string OneCardDeck(const std::string& card) {
  return card + "\nWARNING: Deck size less than 40 cards\ncards read: 1\n" +
         "  --Deck accepted\n" + "toffset: 0\nindexp: " + card +
         "  index: " + card + "\nsrc1\ndst1\nsrc2\ndst2\n" + card + "\n";
}

const std::string kFirstDeck = OneCardDeck("Tide Golem");
const std::string kSecondDeck = OneCardDeck("Ember Wisp");
const std::string kFullRun =
    kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kSecondDeck;

// Every run has these decks to name in its working directory.
class QuorvaneTest : public testing::Test {
 protected:
  QuorvaneTest() {
    dir_.Write("golem.txt", "Tide Golem\n");
    dir_.Write("wisp.txt", "Ember Wisp\r\n");
    fs::create_directory(dir_.path() / "decks");
  }
  TempDir dir_;
};

struct RunCase {
  const char* name;
  std::string input;
  std::string transcript;
  // Deck files written for this run only, as name and bytes.
  std::vector<std::pair<std::string, std::string>> decks = {};
};

void PrintTo(const RunCase& run, std::ostream* os) { *os << run.name; }

// Returns true when the file name, made in dir a moment ago, is outside
// ASCII and no file holds it: Wine, in a locale whose character set is not
// UTF-8, makes no such file, and a row without its deck shows nothing. A
// missing ASCII name is the test's own fault, and fails its row.
bool CannotNameHere(const TempDir& dir, const fs::path& name) {
  const std::string bytes = name.u8string();
  return !fs::exists(dir.path() / name) &&
         std::any_of(bytes.begin(), bytes.end(), [](char byte) {
           return static_cast<unsigned char>(byte) >= 0x80;
         });
}

// Returns the first size bytes of the program's piped output, or all it
// wrote if less, then goes away as a reader such as head does.
std::string ReadThenLeave(Program& program, std::size_t size) {
  std::string seen;
  while (seen.size() < size) {
    const std::string more = program.ReadPipe(size - seen.size());
    if (more.empty()) break;
    seen += more;
  }
  program.ClosePipe();
  return seen;
}

#ifdef _WIN32
const std::string kNullDevice = "NUL";
#else
const std::string kNullDevice = "/dev/null";
#endif
const std::string kEmptyDeck =
    "WARNING: Deck size less than 40 cards\ncards read: 0\n"
    "  --Deck accepted\n";

// Every byte value but the line feed, from first on, so a deck of it is one
// line.
std::string BytesFrom(int first) {
  return ByteRange(first, '\n' - 1) + ByteRange('\n' + 1, 255);
}

// Binary decks of one line each: one cut at its NUL, one cut after 39 bytes.
const std::string kNulBinary =
    std::string("\xFF\xFE\x80\xC3\x28\0", 6) + BytesFrom(0) + BytesFrom(0);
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
const RunCase kRuns[] = {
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
    // Cut at the NUL, the name would open golem.txt.
    {"NulInFileNameIsNotFound", std::string("golem.txt\0.bak wisp.txt\n", 24),
     kBanner + kFirstPrompt + kNotFound},
#ifdef __linux__
    // Opens, and its first read fails.
    {"ReadErrorInFirstDeckIsNotFound", "/proc/self/mem\ngolem.txt\n",
     kBanner + kFirstPrompt + kNotFound},
    {"ReadErrorInSecondDeckIsNotFound", "golem.txt\n/proc/self/mem\nq\n",
     kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kNotFound},
    // Unlike standard output, a pipe that is standard input is a deck: here
    // one whose bytes standard input has read already.
    {"StandardInputPipeIsADeck", "/dev/stdin\n",
     kBanner + kFirstPrompt + kEmptyDeck + kSecondPrompt + kNotFound},
#endif
    {"NullDeviceIsAnEmptyDeck", kNullDevice + "\n" + kNullDevice + "\nq\n",
     kBanner + kFirstPrompt + kEmptyDeck + kSecondPrompt + kEmptyDeck},
    {"BinaryDecks",
     "cut-at-nul.bin\nhigh.bin\nq\n",
     kBanner + kFirstPrompt + OneCardDeck("\xFF\xFE\x80\xC3\x28") +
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
    {"FourByteCharacterLeftOutAnsiByteKept",
     "ace.txt\nansi.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kAceCard.substr(0, 36)) +
         kSecondPrompt + OneCardDeck(kAnsiCard.substr(0, 39)),
     {{"ace.txt", kAceCard}, {"ansi.txt", kAnsiCard + "\r\n"}}},
    {"SurrogateBytesCutAtByte39",
     "cipher.txt\ngolem.txt\nq\n",
     kBanner + kFirstPrompt + OneCardDeck(kSurrogateCard.substr(0, 39)) +
         kSecondPrompt + kFirstDeck,
     {{"cipher.txt", kSurrogateCard + "\n"}}},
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
#ifdef _WIN32
     kFullRun,
#else
     kBanner + kFirstPrompt + kNotFound,
#endif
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
  EXPECT_EQ(program.Output(), run.transcript);
  EXPECT_EQ(program.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<RunCase>& row) {
                           return std::string(row.param.name);
                         });

#ifdef _WIN32
std::wstring ReadIn(UINT codePage, const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
      codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
      static_cast<int>(wide.size()))));
  return wide;
}

// A piped name is tried in each encoding that can have written it, and the
// first in which a deck opens wins: UTF-8 when it is UTF-8, the ANSI code
// page, as older tools write, then the console's, as cmd's "dir /b" and
// "echo" write (without a console, the OEM code page that one starts with).
struct PipedNameCase {
  const char* name;
  std::string piped;
  // The code pages in whose reading of piped a deck is there, with its card.
  std::vector<std::pair<UINT, std::string>> decks;
};

void PrintTo(const PipedNameCase& row, std::ostream* os) { *os << row.name; }

const PipedNameCase kPipedNames[] = {
    {"Ansi", "J\xF6tun.txt", {{CP_ACP, "Tide Golem"}}},
    {"Oem", "J\x94tun.txt", {{CP_OEMCP, "Tide Golem"}}},
    {"AnsiBeforeOem",
     "J\x94tun.txt",
     {{CP_ACP, "Tide Golem"}, {CP_OEMCP, "Moss Drake"}}},
    {"Utf8BeforeAnsi",
     "J\xC3\xB6tun.txt",
     {{CP_UTF8, "Tide Golem"}, {CP_ACP, "Moss Drake"}}},
};

class PipedNameTest : public testing::TestWithParam<PipedNameCase> {};

TEST_P(PipedNameTest, OpensInTheFirstEncodingThatFindsADeck) {
  const PipedNameCase& name = GetParam();
  TempDir dir;
  std::vector<std::wstring> paths;
  for (const auto& deck : name.decks) {
    paths.push_back(ReadIn(deck.first, name.piped));
  }
  // Each deck needs a name of its own, or the row shows nothing. Code pages
  // can read the bytes alike: in Japanese, ANSI and OEM are both 932.
  if (paths.size() == 2 && paths[0] == paths[1]) {
    GTEST_SKIP() << "both code pages read the piped name alike here (ANSI "
                 << GetACP() << ", OEM " << GetOEMCP() << ")";
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::ofstream(dir.path() / paths[i], std::ios::binary)
        << name.decks[i].second << "\n";
    if (CannotNameHere(dir, paths[i])) {
      GTEST_SKIP() << "this system makes no file named "
                   << fs::path(paths[i]).u8string();
    }
  }
  dir.Write("wisp.txt", "Ember Wisp\n");
  Program program(dir.path());
  program.Send(name.piped + "\nwisp.txt\nq\n");
  program.CloseInput();
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Output(), kFullRun);
}

INSTANTIATE_TEST_SUITE_P(Names, PipedNameTest, testing::ValuesIn(kPipedNames),
                         [](const testing::TestParamInfo<PipedNameCase>& row) {
                           return std::string(row.param.name);
                         });

// Explorer's Properties show the product, its version, a description and
// the copyright; the manifest lets paths of any length open.
TEST(ExecutableTest, HoldsVersionInformationAndManifest) {
  const std::wstring exe = TreePath("program").wstring();
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  ASSERT_FALSE(info.empty()) << "no version resource";
  ASSERT_TRUE(GetFileVersionInfoW(
      exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  const auto value = [&info](const wchar_t* key) {
    void* found = nullptr;
    UINT length = 0;
    const std::wstring path =
        std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    if (VerQueryValueW(info.data(), path.c_str(), &found, &length) == 0 ||
        length == 0) {
      return std::wstring();
    }
    return std::wstring(static_cast<const wchar_t*>(found), length - 1);
  };
  const std::string ascii = QUORVANE_VERSION;
  const std::wstring version(ascii.begin(), ascii.end());
  const std::string holder = QUORVANE_COPYRIGHT;  // LICENSE's, in ASCII.
  EXPECT_EQ(value(L"ProductName"), L"Quorvane");
  EXPECT_EQ(value(L"ProductVersion"), version);
  EXPECT_EQ(value(L"FileVersion"), version);
  EXPECT_NE(value(L"FileDescription"), L"");
  EXPECT_EQ(value(L"LegalCopyright"),
            L"\u00A9 " + std::wstring(holder.begin(), holder.end()));
  void* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixed, &length));
  const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  const std::wstring numbered =
      std::to_wstring(HIWORD(numbers->dwFileVersionMS)) + L"." +
      std::to_wstring(LOWORD(numbers->dwFileVersionMS)) + L"." +
      std::to_wstring(HIWORD(numbers->dwFileVersionLS)) + L"." +
      std::to_wstring(LOWORD(numbers->dwFileVersionLS));
  EXPECT_EQ(numbered, version + L".0.0");  // project() gives two numbers.

  const HMODULE module =
      LoadLibraryExW(exe.c_str(), nullptr,
                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  // The program's own manifest: resource 1 of type 24 (RT_MANIFEST).
  const HRSRC resource =
      FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  std::string manifest;
  if (resource != nullptr) {
    manifest.assign(
        static_cast<const char*>(LockResource(LoadResource(module, resource))),
        SizeofResource(module, resource));
  }
  FreeLibrary(module);
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos)
      << manifest;
}
#endif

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

// Expects text to be a run whose first deck, of fewer than 40 cards, was
// read and shuffled and whose second was not found.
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

#ifndef _WIN32
// Timed on the monotonic clock, the pause lasts whatever the wall clock does:
// here it jumps an hour forward at every read, which would end a pause timed
// on it at once.
TEST_F(QuorvaneTest, PauseHoldsWhileTheWallClockJumps) {
  const fs::path clock = TreePath("stepping_clock");
  if (clock.empty()) {
    GTEST_SKIP() << "no stepping clock: this C library has a second, 64-bit "
                    "set of clock functions";
  }
  dir_.Write("three.txt", Lines({"Tide Golem", "Ember Wisp", "Moss Drake"}));
  const fs::path reads = dir_.path() / "clock-reads.txt";
  Streams streams;
  streams.environment = {"LD_PRELOAD=" + clock.string(),
                         "QUORVANE_CLOCK_READS=" + reads.string()};
  const auto start = std::chrono::steady_clock::now();
  Program program(dir_.path(), streams);
  program.Send("three.txt\n");
  program.CloseInput();
  ASSERT_EQ(program.Wait(kRunLimit), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The seed is read from the wall clock: the shim was there to step it.
  EXPECT_NE(ReadFile(reads), "") << "the stepping clock was not in the run";
  EXPECT_NE(ReadFile(reads), "0\n") << "the wall clock was never read";
  EXPECT_EQ(program.Output().rfind(kBanner + kFirstPrompt + "Tide Golem\n", 0),
            0u);
  EXPECT_GE(std::chrono::duration_cast<milliseconds>(elapsed).count(),
            3 * kStepPause.count())
      << "ms for three steps";
}
#endif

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

#ifndef _WIN32

// Started as a shell starts it, with SIGPIPE at its default, the program is
// ended by the signal once its reader has gone: status 141 to the shell, and
// nothing on standard error.
TEST_F(QuorvaneTest, ReaderGoneWithSigpipeAtItsDefaultEndsTheRunBySignal) {
  dir_.Write("forty.txt", Lines(NumberedNames(40)));
  Streams streams;
  streams.output = Streams::Output::kPipe;
  streams.sigpipeDefault = true;
  Program program(dir_.path(), streams);
  program.Send("forty.txt\ngolem.txt\nq\n");
  program.CloseInput();
  EXPECT_EQ(ReadThenLeave(program, 40).substr(0, 8), "Quorvane");
  EXPECT_EQ(program.Wait(kRunLimit), 128 + SIGPIPE);
  EXPECT_EQ(program.Errors(), "");
}

TEST_F(QuorvaneTest, OwnOutputPipeOrFifoIsNotFound) {
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    Streams streams;
    streams.output = Streams::Output::kPipe;
    Program program(dir_.path(), streams);
    program.Send(std::string(name) + "\ngolem.txt\n");
    program.CloseInput();
    // Its whole output fits in the pipe, to be read once it has ended.
    ASSERT_EQ(program.Wait(kRunLimit), 0);
    EXPECT_EQ(program.ReadPipe(), kBanner + kFirstPrompt + kNotFound);
  }

  SCOPED_TRACE("FIFO by its name");
  const fs::path fifo = dir_.path() / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened first, so that the program's open for writing finds its reader.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Streams streams;
  streams.output = Streams::Output::kPath;
  streams.outputPath = fifo;
  Program program(dir_.path(), streams);
  program.Send("out.fifo\ngolem.txt\n");
  program.CloseInput();
  const std::optional<int> status = program.Wait(kRunLimit);
  EXPECT_EQ(status, 0);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(reader, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(reader);
  EXPECT_EQ(text, kBanner + kFirstPrompt + kNotFound);
  EXPECT_EQ(program.Errors(), "");
}

// Returns true when a pseudo-terminal can be made and its far end opened: a
// chroot without /dev/pts mounted has none.
bool TerminalsWork() {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  const char* name = grantpt(terminal) == 0 && unlockpt(terminal) == 0
                         ? ptsname(terminal)
                         : nullptr;
  const int far =
      name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (far >= 0) close(far);
  close(terminal);
  return far >= 0;
}

// A terminal is no output to refuse: its typed lines are the deck, up to
// Ctrl-D at the start of a line, also where it is standard output as well,
// as in any interactive run.
TEST_F(QuorvaneTest, TerminalAsADeckReadsTypedCards) {
  if (!TerminalsWork()) GTEST_SKIP() << "no pseudo-terminal on this system";
  const struct {
    const char* name;
    Streams::Output output;
  } kOutputs[] = {
      {"OutputToAFile", Streams::Output::kFile},
      {"OutputToTheTerminal", Streams::Output::kTerminal},
  };
  for (const auto& output : kOutputs) {
    SCOPED_TRACE(output.name);
    Streams streams;
    streams.input = Streams::Input::kTerminal;
    streams.output = output.output;
    Program program(dir_.path(), streams);
    std::string shown;  // On the terminal so far.
    const auto shows = [&](const std::string& text) {
      if (output.output == Streams::Output::kFile) {
        return program.WaitForOutput(text, kRunLimit);
      }
      shown += program.ReadPipeUntil(text.substr(shown.size()), kRunLimit);
      return shown == text ? testing::AssertionSuccess()
                           : testing::AssertionFailure()
                                 << "the terminal shows:\n"
                                 << shown;
    };
    ASSERT_TRUE(shows(kBanner + kFirstPrompt));
    program.Send("/dev/stdin\n");
    program.Send("Tide Golem\n");
    program.Send("\x04");
    ASSERT_TRUE(shows(kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt));
    program.Send("wisp.txt\nq\n");
    EXPECT_TRUE(shows(kFullRun));
    EXPECT_EQ(program.Wait(kRunLimit), 0);
    EXPECT_EQ(program.Errors(), "");
  }
}

#endif

#ifndef _WIN32

// Returns the descriptors this process has open.
std::set<std::string> OpenDescriptors() {
  std::set<std::string> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    open.insert(entry.path().filename().string());
  }
  return open;
}

// A run that cannot be set up fails at once with the reason, and leaves no
// descriptor behind: here the descriptors run out after the pipe for input
// and the terminal, at the socket pair for standard error.
TEST(ProgramTest, StartThatCannotMakeItsStreamsThrowsAndLeaksNothing) {
  if (!TerminalsWork()) GTEST_SKIP() << "no pseudo-terminal on this system";
  // Under an emulator the limit would bind the emulator's own descriptors.
  const std::vector<std::string> emulator = {QUORVANE_EMULATOR};
  if (!fs::is_directory("/proc/self/fd") || !emulator.empty()) {
    GTEST_SKIP() << "no list of the descriptors of this process alone";
  }
  TempDir dir;
  Streams streams;
  streams.input = Streams::Input::kTerminal;
  streams.errorPackets = true;
  const std::set<std::string> before = OpenDescriptors();
  // Room for three more: the pipe's two ends and the terminal.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlim_t room = 0;
  for (int free = 0; free < 4; ++room) {
    if (before.count(std::to_string(room)) == 0) ++free;
  }
  const rlimit lowered{room - 1, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::string error;
  try {
    Program program(dir.path(), streams);
  } catch (const std::system_error& failure) {
    error = failure.what();
  }
  setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(error, "no socket pair for standard error: " +
                       std::string(std::strerror(EMFILE)));
  EXPECT_EQ(OpenDescriptors(), before);
}

#endif

// Input that fails is not its end: the run ends as it would there, and the
// reason goes to standard error with status 1, so that a script can tell it
// from a player who ended the input.
TEST_F(QuorvaneTest, FailedInputEndsTheRunWithStatusOne) {
  const struct {
    const char* name;
    Streams::Input input;
    std::string error;
  } kInputs[] = {
      {"WriteOnly", Streams::Input::kWriteOnly, "Bad file descriptor"},
#ifndef _WIN32
      {"Closed", Streams::Input::kClosed, "Bad file descriptor"},
#endif
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input.name);
    Streams streams;
    streams.input = input.input;
    Program program(dir_.path(), streams);
    EXPECT_EQ(program.Wait(kRunLimit), 1);
    EXPECT_EQ(program.Output(), kBanner + kFirstPrompt + kNotFound);
    const std::string errors = program.Errors();
    const std::string prefix = "quorvane: read error: ";
#ifdef _WIN32
    // In the system's words, which differ between versions and languages.
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    EXPECT_GT(errors.size(), prefix.size() + 1);
    EXPECT_EQ(errors.find('\n'), errors.size() - 1);
#else
    EXPECT_EQ(errors, prefix + input.error + "\n");
#endif
  }
}

#ifndef _WIN32

// Input left non-blocking has nothing yet, which is not its end: the run
// waits for each name and for "q".
TEST_F(QuorvaneTest, NonBlockingInputIsWaitedFor) {
  Streams streams;
  streams.nonBlocking = true;
  Program program(dir_.path(), streams);
  for (const char* line : {"golem.txt\n", "wisp.txt\n", "q\n"}) {
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_FALSE(program.Wait(milliseconds(0))) << "ended before " << line;
    program.Send(line);
  }
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Output(), kFullRun);
  EXPECT_EQ(program.Errors(), "");
}

// A full pipe left non-blocking says "not now"; every byte must still come,
// in order, once its reader catches up. Standard input stays open meanwhile
// with nothing to read, so a program that waited on it instead would stall.
TEST_F(QuorvaneTest, NonBlockingOutputLosesNothing) {
  // Long names, so that the trace overfills the pipe many times over.
  std::vector<std::string> deck;
  for (int i = 1; i <= 12; ++i) {
    deck.push_back(std::string(36, static_cast<char>('a' + i)) +
                   std::to_string(100 + i));
  }
  dir_.Write("long.txt", Lines(deck));
  Streams streams;
  streams.output = Streams::Output::kPipe;
  streams.nonBlocking = true;
  Program program(dir_.path(), streams);
  program.Send("long.txt\n");
  // The reader comes late: once the pipe is full, all but less than the
  // longest line, the "indexp:" one, which a write must fit whole, and the
  // program has waited on it a while.
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (program.Pending() <= 4096 - 96 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GT(program.Pending(), 4096u - 96) << "the pipe never filled";
  std::this_thread::sleep_for(milliseconds(500));
  std::string text = program.ReadPipeUntil(kSecondPrompt, kRunLimit);
  ASSERT_EQ(text.rfind(kSecondPrompt), text.size() - kSecondPrompt.size())
      << "the output stalled with standard input open; it ends:\n"
      << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
  program.Send("missing.txt\n");
  program.CloseInput();
  text += program.ReadPipe();
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Errors(), "");

  ExpectShortDeckThenNotFound(text, deck);
}

// Waiting on a non-blocking input or output sleeps: a second of waiting
// costs a spin a second of processor time and a sleep next to none. The
// bound is loose enough for the sanitizers and an emulator's start.
TEST_F(QuorvaneTest, NonBlockingWaitsSleep) {
  constexpr milliseconds kWait{1000};
  std::vector<std::string> deck;
  for (int i = 1; i <= 12; ++i) {
    deck.push_back(std::string(36, static_cast<char>('a' + i)) +
                   std::to_string(100 + i));
  }
  dir_.Write("long.txt", Lines(deck));
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output ? "on a full output" : "on an empty input");
    Streams streams;
    streams.nonBlocking = true;
    if (output) streams.output = Streams::Output::kPipe;
    Program program(dir_.path(), streams);
    if (output) {
      // As in NonBlockingOutputLosesNothing: the trace fills the pipe.
      program.Send("long.txt\n");
      const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
      while (program.Pending() <= 4096 - 96 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      ASSERT_GT(program.Pending(), 4096u - 96) << "the pipe never filled";
    }
    std::this_thread::sleep_for(kWait);
    if (output) program.ReadPipeUntil(kSecondPrompt, kRunLimit);
    program.Send("missing.txt\n");
    program.CloseInput();
    if (output) program.ReadPipe();
    ASSERT_EQ(program.Wait(kRunLimit), 0);
    ASSERT_TRUE(program.CpuTime()) << "this platform tells no processor time";
    EXPECT_LT(program.CpuTime()->count(),
              std::chrono::microseconds(kWait / 4).count())
        << "microseconds of processor time in a run that waited "
        << kWait.count() << " ms";
  }
}

#endif

#ifdef _WIN32
// Returns the system's words, as the error line shows them, for what a
// write to a pipe that nobody reads any more gets: they differ between
// versions and languages. The C library's own would be "Invalid argument",
// which tells the user nothing.
std::string ClosedPipeWords() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (CreatePipe(&read, &write, nullptr, 0) == 0) return "no pipe";
  CloseHandle(read);
  DWORD written = 0;
  const DWORD error =
      WriteFile(write, "x", 1, &written, nullptr) == 0 ? GetLastError() : 0;
  CloseHandle(write);
  std::string words = std::system_category().message(static_cast<int>(error));
  while (!words.empty() && std::strchr("\r\n .", words.back()) != nullptr) {
    words.pop_back();
  }
  return words;
}
const std::string kErrorLineEnd = "\r\n";  // Standard error is text.
#else
std::string ClosedPipeWords() { return "Broken pipe"; }
#endif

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
#ifndef _WIN32
  // Limits of the output's size: its bytes before each failing write.
  const auto atFirstPrompt = static_cast<long>(kBanner.size());
  const auto afterFirstPrompt =
      static_cast<long>((kBanner + kFirstPrompt).size());
#endif
  const struct {
    const char* name;
    Streams::Output output;
    std::size_t readBeforeClosing;  // Of a piped output.
    std::string error;              // Empty where a signal ends the run.
    std::string sent = "many.txt\ngolem.txt\nq\n";
    bool inputOpen = false;
    Streams::Input input = Streams::Input::kPipe;
    bool nonBlocking = false;
    long fileSizeLimit = 0;
    bool fileSizeSignal = false;
    int status = 1;
    bool silentWrites = false;  // Through the silent_write shim.
  } kOutputs[] = {
#ifndef _WIN32
      {"FullDevice", Streams::Output::kPath, 0, "No space left on device"},
      {"ClosedDescriptor", Streams::Output::kClosed, 0, "Bad file descriptor"},
      // The second name never comes: a run that went on would wait for it.
      {"ReaderGoneNonBlockingInputOpen", Streams::Output::kPipe, 40,
       "Broken pipe", "many.txt\n", true, Streams::Input::kPipe, true},
      {"FileSizeLimitAtPromptInputOpen", Streams::Output::kFile, 0,
       "File too large", "", true, Streams::Input::kPipe, false, atFirstPrompt},
      {"FileSizeSignalAtPrompt", Streams::Output::kFile, 0, "", "", true,
       Streams::Input::kPipe, false, atFirstPrompt, true, 128 + SIGXFSZ},
      // Standard input failed first; the user saw nothing after the output
      // failed, so that is the error told.
      {"WriteErrorToldBeforeReadError", Streams::Output::kFile, 0,
       "File too large", "", false, Streams::Input::kWriteOnly, false,
       afterFirstPrompt},
      // A write that takes no byte and reports no error fails as any other:
      // asked again, it would take none for ever.
      {"WriteTakesNoByteAndReportsNoError", Streams::Output::kFile, 0,
       "Nothing was written", "many.txt\ngolem.txt\nq\n", true,
       Streams::Input::kPipe, false, 0, false, 1, true},
#endif
      {"ReaderGoneMidDeck", Streams::Output::kPipe, 40, ClosedPipeWords()},
  };
  for (const auto& output : kOutputs) {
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
#ifndef _WIN32
    streams.errorPackets = true;  // Each write to standard error apart.
#endif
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
    const std::string prefix = "quorvane: write error: ";
#ifdef _WIN32
    EXPECT_EQ(program.Errors(), prefix + output.error + kErrorLineEnd);
#else
    const std::vector<std::string> expected =
        output.error.empty()
            ? std::vector<std::string>{}
            : std::vector<std::string>{prefix + output.error + "\n"};
    EXPECT_EQ(program.ErrorWrites(), expected);
#endif
  }
}

}  // namespace
