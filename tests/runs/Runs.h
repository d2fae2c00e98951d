#ifndef QUORVANE_TESTS_RUNS_H_
#define QUORVANE_TESTS_RUNS_H_

// What the runs of the built program share: the transcripts' parts, the
// fixture with its decks, the rows of the run table, and what each platform's
// file (QuorvaneTestPosix.cpp or QuorvaneTestWindows.cpp) gives the shared
// tests in QuorvaneTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Program.h"
#include "TempDir.h"

// A hang fails instead of blocking.
constexpr std::chrono::milliseconds kRunLimit{30000};
// After each step of a shuffle.
constexpr std::chrono::milliseconds kStepPause{301};

// The banner is a literal in the program; matching it to the project's
// version here keeps the two from drifting apart between releases.
inline const std::string kBanner = "Quorvane " QUORVANE_VERSION "\n\n";
inline const std::string kFirstPrompt = "Mishra's deck: ";
inline const std::string kSecondPrompt = "Urza's deck: ";
inline const std::string kNotFound = "  --Deck not found\n";
inline const std::string kEmptyDeck =
    "WARNING: Deck size less than 40 cards\ncards read: 0\n"
    "  --Deck accepted\n";

// Echo, report and trace of a one-card deck, whose trace no seed changes.
inline std::string OneCardDeck(const std::string& card) {
  return card + "\nWARNING: Deck size less than 40 cards\ncards read: 1\n" +
         "  --Deck accepted\n" + "toffset: 0\nindexp: " + card +
         "  index: " + card + "\nsrc1\ndst1\nsrc2\ndst2\n" + card + "\n";
}

inline const std::string kFirstDeck = OneCardDeck("Tide Golem");
inline const std::string kSecondDeck = OneCardDeck("Ember Wisp");
inline const std::string kFullRun =
    kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kSecondDeck;

// Every run has these decks to name in its working directory.
class QuorvaneTest : public testing::Test {
 protected:
  QuorvaneTest() {
    dir_.Write("golem.txt", "Tide Golem\n");
    dir_.Write("wisp.txt", "Ember Wisp\r\n");
    std::filesystem::create_directory(dir_.path() / "decks");
  }
  TempDir dir_;
};

// One row of the run table: input, whole transcript, exit status 0 and
// nothing on standard error.
struct RunCase {
  const char* name;
  std::string input;
  std::string transcript;
  // Deck files written for this run only, as name and bytes.
  std::vector<std::pair<std::string, std::string>> decks = {};
  // The transcript where the ANSI code page is a double-byte one, when it
  // differs: the cut keeps such a page's characters whole.
  std::optional<std::string> doubleByteTranscript = std::nullopt;
};

inline void PrintTo(const RunCase& run, std::ostream* os) { *os << run.name; }

// Returns true when the file name, made in dir a moment ago, is outside
// ASCII and no file holds it: Wine, in a locale whose character set is not
// UTF-8, makes no such file, and a row without its deck shows nothing. A
// missing ASCII name is the test's own fault, and fails its row.
inline bool CannotNameHere(const TempDir& dir,
                           const std::filesystem::path& name) {
  const std::string bytes = name.u8string();
  return !std::filesystem::exists(dir.path() / name) &&
         std::any_of(bytes.begin(), bytes.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 0x80;
         });
}

// Returns the first size bytes of the program's piped output, or all it
// wrote if less, then goes away as a reader such as head does.
inline std::string ReadThenLeave(Program& program, std::size_t size) {
  std::string seen;
  while (seen.size() < size) {
    const std::string more = program.ReadPipe(size - seen.size());
    if (more.empty()) break;
    seen += more;
  }
  program.ClosePipe();
  return seen;
}

// Expects text to be a run whose first deck, of fewer than 40 cards, was
// read and shuffled and whose second was not found.
void ExpectShortDeckThenNotFound(const std::string& text,
                                 const std::vector<std::string>& cards);

// A way for standard input to fail: the run ends at the first prompt with
// status 1 and a read error line giving error.
struct FailedInput {
  const char* name;
  Streams::Input input;
  std::string error;
};

// A way for standard output to fail, and the run that meets it.
struct FailedOutput {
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
};

// Each platform's own, in its file.

// The name of the device that reads as an empty file.
extern const char* const kNullDevice;
// Whether a name of 4096 bytes, the longest the program tries, opens here.
extern const bool kOpensNameOf4096Bytes;
// True where the program's ANSI code page is a double-byte one, as on a
// Japanese, Chinese or Korean Windows; never elsewhere.
bool AnsiIsDoubleByte();
// The rows of the run table that only this platform has.
std::vector<RunCase> PlatformRuns();
// The ways standard input fails that only this platform has.
std::vector<FailedInput> PlatformFailedInputs();
// Expects errors to be the line that begins with prefix and tells error, as
// far as this platform's words can be known.
void ExpectReadErrorLine(const std::string& errors, const std::string& prefix,
                         const std::string& error);
// The ways standard output fails that only this platform has.
std::vector<FailedOutput> PlatformFailedOutputs();
// Returns the system's words for a write to a pipe that nobody reads.
std::string ClosedPipeWords();
// Expects standard error of program, once ended, to be line and a line end,
// in one write where this platform tells, or nothing where line is empty.
void ExpectErrorLine(Program& program, const std::string& line);

#endif  // QUORVANE_TESTS_RUNS_H_
