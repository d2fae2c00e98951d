// The runs of the built program that only POSIX systems have: signals,
// FIFOs, terminals, descriptors and limits; and what the shared runs in
// QuorvaneTest.cpp take from this platform.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Program.h"
#include "Runs.h"
#include "TempDir.h"
#include "TestSupport.h"
#include "TraceModel.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const char* const kNullDevice = "/dev/null";

// Linux itself opens no path of 4096 bytes or more.
const bool kOpensNameOf4096Bytes = false;

bool AnsiIsDoubleByte() { return false; }

std::vector<RunCase> PlatformRuns() {
  std::vector<RunCase> runs = {
      // A double quote is part of a file name here, as any byte but "/" is.
      {"QuotesArePartOfNames",
       "\"golem.txt\" \"My Decks/Fire Deck.txt\"\n",
       kBanner + kFirstPrompt + OneCardDeck("Ash Veil") + kSecondPrompt +
           kNotFound,
       {{"\"golem.txt\"", "Ash Veil\n"},
        {"My Decks/Fire Deck.txt", "Moss Drake\n"}}},
  };
  // Rows that need Linux's /proc.
  if (!fs::exists("/proc/self/mem")) return runs;
  const RunCase procRuns[] = {
      // Opens, and its first read fails.
      {"ReadErrorInFirstDeckIsNotFound", "/proc/self/mem\ngolem.txt\n",
       kBanner + kFirstPrompt + kNotFound},
      {"ReadErrorInSecondDeckIsNotFound", "golem.txt\n/proc/self/mem\nq\n",
       kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + kNotFound},
      // Unlike standard output, a pipe that is standard input is a deck: here
      // one whose bytes standard input has read already.
      {"StandardInputPipeIsADeck", "/dev/stdin\n",
       kBanner + kFirstPrompt + kEmptyDeck + kSecondPrompt + kNotFound},
  };
  runs.insert(runs.end(), std::begin(procRuns), std::end(procRuns));
  return runs;
}

std::vector<FailedInput> PlatformFailedInputs() {
  return {{"Closed", Streams::Input::kClosed, "Bad file descriptor"}};
}

void ExpectReadErrorLine(const std::string& errors, const std::string& prefix,
                         const std::string& error) {
  EXPECT_EQ(errors, prefix + error + "\n");
}

std::vector<FailedOutput> PlatformFailedOutputs() {
  // Limits of the output's size: its bytes before each failing write.
  const auto atFirstPrompt = static_cast<long>(kBanner.size());
  const auto afterFirstPrompt =
      static_cast<long>((kBanner + kFirstPrompt).size());
  return {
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
  };
}

std::string ClosedPipeWords() { return "Broken pipe"; }

void ExpectErrorLine(Program& program, const std::string& line) {
  const std::vector<std::string> expected =
      line.empty() ? std::vector<std::string>{}
                   : std::vector<std::string>{line + "\n"};
  EXPECT_EQ(program.ErrorWrites(), expected);
}

namespace {

// Timed on the monotonic clock, the pause lasts whatever the wall clock does:
// here it jumps an hour forward at every read, which would end a pause timed
// on it at once.
TEST_F(QuorvaneTest, PauseHoldsWhileTheWallClockJumps) {
  const fs::path clock = TreePath("stepping_clock");
  if (clock.empty()) {
    GTEST_SKIP() << "no stepping clock: the program is static, or this C "
                    "library has a second, 64-bit set of clock functions";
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

// A terminal is read as typed, as a Windows console is: bytes that would
// mark piped input as UTF-16 begin the name typed.
TEST_F(QuorvaneTest, TerminalIsReadAsTypedThoughItBeginsAsUtf16) {
  if (!TerminalsWork()) GTEST_SKIP() << "no pseudo-terminal on this system";
  dir_.Write("\xFF\xFEgolem.txt", "Ash Veil\n");
  Streams streams;
  streams.input = Streams::Input::kTerminal;
  Program program(dir_.path(), streams);
  ASSERT_TRUE(program.WaitForOutput(kBanner + kFirstPrompt, kRunLimit));
  program.Send("\xFF\xFEgolem.txt wisp.txt\n");
  ASSERT_TRUE(program.WaitForOutput(kBanner + kFirstPrompt +
                                        OneCardDeck("Ash Veil") +
                                        kSecondPrompt + kSecondDeck,
                                    kRunLimit));
  program.Send("q\n");
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Errors(), "");
}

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

// Names long enough that the trace of their deck overfills a pipe many
// times over.
std::vector<std::string> LongNamesDeck() {
  std::vector<std::string> deck;
  for (int i = 1; i <= 12; ++i) {
    deck.push_back(std::string(36, static_cast<char>('a' + i)) +
                   std::to_string(100 + i));
  }
  return deck;
}

// Returns true once the program's piped output is full: all but less than
// the longest line, the "indexp:" one, which a write must fit whole. False
// if it is not after kRunLimit.
bool WaitUntilPipeIsFull(const Program& program) {
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (program.Pending() <= 4096 - 96 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  return program.Pending() > 4096 - 96;
}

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
  const std::vector<std::string> deck = LongNamesDeck();
  dir_.Write("long.txt", Lines(deck));
  Streams streams;
  streams.output = Streams::Output::kPipe;
  streams.nonBlocking = true;
  Program program(dir_.path(), streams);
  program.Send("long.txt\n");
  // The reader comes late: once the pipe is full and the program has waited
  // on it a while.
  ASSERT_TRUE(WaitUntilPipeIsFull(program)) << "the pipe never filled";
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
// costs a spin a second of processor time and a sleep next to none. Each
// run is measured against the same run without the wait, so that what the
// sanitizers' or an emulator's start costs, however loaded the machine,
// cancels out. Under qemu a sleep's wake-ups cost more on a loaded machine
// (a quarter of the wait, armel's, once): the bound is half of it.
TEST_F(QuorvaneTest, NonBlockingWaitsSleep) {
  constexpr milliseconds kWait{1000};
  const std::vector<std::string> deck = LongNamesDeck();
  dir_.Write("long.txt", Lines(deck));
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output ? "on a full output" : "on an empty input");
    // Sets cpu to the processor time of a run that waits wait.
    const auto run = [&](milliseconds wait, std::chrono::microseconds& cpu) {
      Streams streams;
      streams.nonBlocking = true;
      if (output) streams.output = Streams::Output::kPipe;
      Program program(dir_.path(), streams);
      if (output) {
        program.Send("long.txt\n");
        ASSERT_TRUE(WaitUntilPipeIsFull(program)) << "the pipe never filled";
      }
      std::this_thread::sleep_for(wait);
      if (output) program.ReadPipeUntil(kSecondPrompt, kRunLimit);
      program.Send("missing.txt\n");
      program.CloseInput();
      if (output) program.ReadPipe();
      ASSERT_EQ(program.Wait(kRunLimit), 0);
      ASSERT_TRUE(program.CpuTime()) << "this platform tells no processor time";
      cpu = *program.CpuTime();
    };
    std::chrono::microseconds waited{};
    std::chrono::microseconds unwaited{};
    run(kWait, waited);
    if (HasFatalFailure()) return;
    run(milliseconds(0), unwaited);
    if (HasFatalFailure()) return;
    EXPECT_LT((waited - unwaited).count(),
              std::chrono::microseconds(kWait / 2).count())
        << "microseconds of processor time that waiting " << kWait.count()
        << " ms added (" << waited.count() << " against " << unwaited.count()
        << ")";
  }
}

}  // namespace
