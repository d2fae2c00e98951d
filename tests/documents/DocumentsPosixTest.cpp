// The facts the shipped texts state of POSIX systems alone: a shell's
// statuses for the signals that end the program, the option that limits a
// file's size, and the .deb's description.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CardList.h"
#include "Documents.h"
#include "Program.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

fs::path Source() { return TreePath("source"); }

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

TEST(ChangelogTest, StatesTheShellsStatuses) {
  const std::string text = ReadChangelog().Text();
  ASSERT_FALSE(text.empty()) << "no CHANGELOG.md at " << Source().string();
  // 128 and the signal's number, as a shell reports a program it ended.
  ExpectEvery(text, R"(\(([0-9]+) and [0-9]+ in a shell\))",
              std::to_string(128 + SIGPIPE));
  ExpectEvery(text, R"(\([0-9]+ and ([0-9]+) in a shell\))",
              std::to_string(128 + SIGXFSZ));
}

// The packaging's debian/ folder, at the top of the sources.
fs::path DebianFolder() { return Source() / "debian"; }

// Returns the .deb's description as debian/control gives it, its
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

}  // namespace
