// The manual's facts against their sources: the program's constants, the
// sample decks and the signals' numbers. The page's wording may change
// freely; each number it gives for one of these facts must stay its
// source's, and a fact it no longer states fails too.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "CardList.h"
#include "Documents.h"
#include "DriverInput.h"
#include "Program.h"
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

class ManualTest : public testing::Test {
 protected:
  const ManPage manual_ = ReadManPage();
  const std::string& page_ = manual_.source;
  const std::string text_ = manual_.Text();
};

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

#ifndef _WIN32
// The statuses a shell reports on Linux: 128 and the number of the signal
// that ended the program, which is this system's.
TEST_F(ManualTest, StatesTheExitStatuses) {
  const std::string section = manual_.Section("\"EXIT STATUS\"");
  ASSERT_NE(section, "") << "no EXIT STATUS section";
  // Each status is a tagged paragraph, .TP then .B and the status.
  std::map<int, std::string> statuses;
  const std::regex tag(R"(\n\.TP\n\.B ([0-9]+)\n)");
  std::vector<std::smatch> tags(
      std::sregex_iterator(section.begin(), section.end(), tag),
      std::sregex_iterator());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const auto body =
        static_cast<std::size_t>(tags[i].position() + tags[i].length());
    const auto end = i + 1 < tags.size()
                         ? static_cast<std::size_t>(tags[i + 1].position())
                         : section.size();
    statuses[std::stoi(tags[i][1])] =
        RoffToPlainText(section.substr(body, end - body));
  }
  // Besides the signals': success, a failed stream, and the status the
  // Windows C runtime ends with when memory runs out.
  const std::set<int> expected = {
      0, 1, 3, 128 + SIGPIPE, 128 + SIGABRT, 128 + SIGXFSZ};
  std::set<int> stated;
  for (const auto& status : statuses) stated.insert(status.first);
  EXPECT_EQ(stated, expected);
  const std::pair<const char*, int> kSignals[] = {{"SIGPIPE", SIGPIPE},
                                                  {"SIGXFSZ", SIGXFSZ}};
  for (const auto& signal : kSignals) {
    SCOPED_TRACE(signal.first);
    const auto ended =
        std::find_if(statuses.begin(), statuses.end(), [&](const auto& status) {
          return status.second.find(std::string(signal.first) + " ended") !=
                 std::string::npos;
        });
    ASSERT_NE(ended, statuses.end()) << "no status for the signal";
    EXPECT_EQ(ended->first, 128 + signal.second);
  }
}

// The shell option the manual names for the file size limit is the one that
// sets it: a write past the limit it sets ends the writer by SIGXFSZ.
TEST_F(ManualTest, NamesTheShellsFileSizeLimit) {
#ifdef QUORVANE_EMULATED
  GTEST_SKIP() << "the host's shell does not run under the target's emulator";
#endif
  const std::vector<std::string> option =
      Matches(text_, R"(\bulimit (-[A-Za-z])\b)");
  ASSERT_EQ(option.size(), 1u) << "the manual names no ulimit option";
  TempDir dir;
  const std::string command =
      "ulimit " + option[0] + " 1 && exec dd if=/dev/zero of='" +
      (dir.path() / "big").string() + "' bs=4096 count=1 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFSIGNALED(status)) << command << " ended with " << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
}
#endif

#ifdef _WIN32
// The status with which Windows ends a console program on Ctrl-C or
// Ctrl-Break, which the manual gives as cmd's %errorlevel% shows it, a
// signed number, and in hexadecimal.
TEST_F(ManualTest, StatesWindowsStatusForCtrlC) {
  const auto status = static_cast<LONG>(STATUS_CONTROL_C_EXIT);
  ExpectEvery(text_, R"((-[0-9]{4,}))", std::to_string(status));
  char hex[11];
  std::snprintf(hex, sizeof hex, "0x%08lX",
                static_cast<unsigned long>(STATUS_CONTROL_C_EXIT));
  ExpectEvery(text_, R"((0x[0-9A-F]{8}))", hex);
}
#endif

}  // namespace
