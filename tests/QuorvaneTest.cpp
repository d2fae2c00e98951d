// Runs of the built program, with standard input from the test and standard
// output and error captured in files.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "TraceModel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kRunLimit{30000};  // A hang fails instead of blocking.

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Standard output in text mode ends each line in "\r\n" on Windows; the
// transcript is compared with that one carriage return taken off.
std::string ReadTranscript(const fs::path& path) {
  std::string text = ReadFile(path);
#ifdef _WIN32
  std::string::size_type at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
#endif
  return text;
}

// The built program, running in dir with its standard input fed by the test
// and its standard output and error going to files in dir.
class Program {
 public:
  explicit Program(const fs::path& dir)
      : outPath_(dir / "stdout.txt"), errPath_(dir / "stderr.txt") {
    Start(dir);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    CloseInput();
    if (!Wait(milliseconds(0))) Kill();
  }

  void Send(const std::string& text);
  void CloseInput();
  // Returns the exit status once the program has ended, or nothing if it
  // still runs after timeout.
  std::optional<int> Wait(milliseconds timeout);

  std::string Output() const { return ReadTranscript(outPath_); }
  std::string Errors() const { return ReadFile(errPath_); }

  // Returns true once the output reads text, false if it still does not
  // after timeout.
  bool WaitForOutput(const std::string& text, milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Output() != text) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
  }

 private:
  void Start(const fs::path& dir);
  void Kill();

  fs::path outPath_;
  fs::path errPath_;
  std::optional<int> status_;
#ifdef _WIN32
  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
#else
  pid_t pid_ = -1;
  int input_ = -1;
#endif
};

#ifdef _WIN32

// A cross build names the program by a path with no drive, such as Wine's
// view of a Unix path; it lies on the drive the tests run from.
fs::path ProgramPath() {
  fs::path exe = QUORVANE_EXE;
  if (exe.has_root_name()) return exe;
  std::wstring self(MAX_PATH, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  self.resize(length);
  return (fs::path(self).root_name() / exe).make_preferred();
}

void Program::Start(const fs::path& dir) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE childInput = nullptr;
  if (!CreatePipe(&childInput, &input_, &inherit, 0)) return;
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  auto create = [&](const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create(outPath_);
  HANDLE err = create(errPath_);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + ProgramPath().wstring() + L"\"";
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, dir.c_str(), &startup, &info)) {
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  }
  CloseHandle(childInput);
  CloseHandle(out);
  CloseHandle(err);
}

void Program::Send(const std::string& text) {
  DWORD written = 0;
  WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

void Program::CloseInput() {
  if (input_ != nullptr) CloseHandle(input_);
  input_ = nullptr;
}

std::optional<int> Program::Wait(milliseconds timeout) {
  if (!status_ && process_ != nullptr &&
      WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) ==
          WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    status_ = static_cast<int>(code);
    CloseHandle(process_);
    process_ = nullptr;
  }
  return status_;
}

void Program::Kill() {
  if (process_ == nullptr) return;
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, INFINITE);
  CloseHandle(process_);
  process_ = nullptr;
}

#else

void Program::Start(const fs::path& dir) {
  signal(SIGPIPE, SIG_IGN);  // The program may end before reading it all.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  const std::string exe = fs::absolute(QUORVANE_EXE).string();
  pid_ = fork();
  if (pid_ == 0) {
    const int out =
        open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err =
        open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0 || chdir(dir.c_str()) != 0 ||
        dup2(pipeEnds[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[0]);
  input_ = pipeEnds[1];
}

void Program::Send(const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(input_, text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void Program::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::optional<int> Program::Wait(milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      pid_ = -1;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(milliseconds(5));
    }
  }
  return status_;
}

void Program::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

#endif

const std::string kBanner = "Quorvane 1.1\n\n";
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
  std::string bytes;
  for (int value = first; value < 256; ++value) {
    if (value != '\n') bytes += static_cast<char>(value);
  }
  return bytes;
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
};

class RunTest : public QuorvaneTest,
                public testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, TranscriptAndExitStatus) {
  const RunCase& run = GetParam();
  for (const auto& deck : run.decks) dir_.Write(deck.first, deck.second);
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
// A name that is not UTF-8 is read in the ANSI code page, as a narrow open
// reads it, so that names piped from older tools keep opening.
TEST_F(QuorvaneTest, AnsiDeckNameOpens) {
  const std::string ansiName = "J\xF6tun.txt";  // Not UTF-8.
  std::wstring wideName(ansiName.size(), L'\0');
  wideName.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_ACP, 0, ansiName.data(), static_cast<int>(ansiName.size()),
      wideName.data(), static_cast<int>(wideName.size()))));
  ASSERT_FALSE(wideName.empty());
  std::ofstream(dir_.path() / wideName, std::ios::binary) << "Tide Golem\n";
  Program program(dir_.path());
  program.Send(ansiName + "\nwisp.txt\nq\n");
  program.CloseInput();
  EXPECT_EQ(program.Wait(kRunLimit), 0);
  EXPECT_EQ(program.Output(), kFullRun);
}
#endif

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
    program.Send("wisp.txt\n" + wait.ignored);
    ASSERT_TRUE(program.WaitForOutput(kFullRun, kRunLimit));
    EXPECT_FALSE(program.Wait(milliseconds(300))) << "ended before \"q\"";
    program.Send(wait.quit);
    EXPECT_EQ(program.Wait(kRunLimit), 0);
    EXPECT_EQ(program.Errors(), "");
  }
}

// Checks that text from pos holds the whole trace of shuffling deck, step by
// step against the model, and moves pos past it. Returns the shuffled order.
std::vector<std::string> ExpectTrace(const std::string& text, std::size_t& pos,
                                     std::vector<std::string> deck) {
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

TEST_F(QuorvaneTest, FullRunShufflesBothDecksAtThePace) {
  const std::vector<std::string> first = {"Tide Golem", "", "Ember Wisp"};
  const std::vector<std::string> second = {"Moss Drake", "Ash Veil",
                                           "Gale Sprite", "Cinder Hound"};
  dir_.Write("first.txt", Lines(first));
  dir_.Write("second.txt", Lines(second));
  const std::string report =
      "WARNING: Deck size less than 40 cards\ncards read: ";
  const auto start = std::chrono::steady_clock::now();
  Program program(dir_.path());
  program.Send("first.txt\nsecond.txt\n");
  program.CloseInput();
  ASSERT_EQ(program.Wait(kRunLimit), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const std::string text = program.Output();

  std::size_t pos = 0;
  const std::string head1 =
      kBanner + kFirstPrompt + Lines(first) + report + "3\n  --Deck accepted\n";
  EXPECT_EQ(Take(text, pos, head1), head1);
  std::vector<std::string> shuffled = ExpectTrace(text, pos, first);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled,
            (std::vector<std::string>{"", "Ember Wisp", "Tide Golem"}));
  const std::string head2 =
      kSecondPrompt + Lines(second) + report + "4\n  --Deck accepted\n";
  EXPECT_EQ(Take(text, pos, head2), head2);
  shuffled = ExpectTrace(text, pos, second);
  std::sort(shuffled.begin(), shuffled.end());
  std::vector<std::string> sortedSecond = second;
  std::sort(sortedSecond.begin(), sortedSecond.end());
  EXPECT_EQ(shuffled, sortedSecond);
  EXPECT_EQ(pos, text.size()) << "left over: " << text.substr(pos);
  EXPECT_EQ(program.Errors(), "");
  // Seven steps, each followed by its pause: a lower bound only.
  EXPECT_GE(elapsed, milliseconds(7 * 301));
}

}  // namespace
