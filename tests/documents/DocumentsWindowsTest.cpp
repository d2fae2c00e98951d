// The facts the shipped texts state of Windows alone, against Windows' own:
// the status of a Ctrl-C, the double-byte code pages, the timer, the zip's
// name and the example of a name in quotes.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Documents.h"
#include "Program.h"
#include "TempDir.h"
#include "TimerWindows.h"

namespace fs = std::filesystem;

namespace {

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

// The code pages the manual and the changelog call double-byte are the ANSI
// code pages whose characters take up to two bytes, as this system defines
// them.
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
  std::vector<std::string> stated;
  for (const std::string& text :
       {ReadManPage().Text(), ReadChangelog().Text()}) {
    const std::vector<std::string> lists =
        Matches(text, R"(double-byte (?:one|ANSI code page) \(([0-9, or]+)\))");
    ASSERT_FALSE(lists.empty()) << "a text names no double-byte code page";
    stated.insert(stated.end(), lists.begin(), lists.end());
  }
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

// What the manual says a console shows for a name's last byte where it
// begins a double-byte character: each code page's character for a byte it
// cannot read, as this system decodes it for the console.
TEST(ManualWindowsTest, ShowsACutLeadByteAsEachCodePageDoes) {
  const std::string text = ReadManPage().Text();
  const std::pair<const char*, char16_t> kShownAs[] = {
      {"a dot", u'\u30FB'}, {"a question mark", u'?'}};
  for (const auto& shown : kShownAs) {
    SCOPED_TRACE(shown.first);
    const std::vector<std::string> lists =
        Matches(text, std::string(shown.first) +
                          R"( in ([0-9]+(?:(?:,| and| or) [0-9]+)*))");
    ASSERT_EQ(lists.size(), 1u) << "the manual names no code page for it";
    const std::regex number("[0-9]+");
    for (auto it =
             std::sregex_iterator(lists[0].begin(), lists[0].end(), number);
         it != std::sregex_iterator(); ++it) {
      const auto codePage = static_cast<UINT>(std::stoul(it->str()));
      SCOPED_TRACE(codePage);
      CPINFOEXW info{};
      ASSERT_NE(GetCPInfoExW(codePage, 0, &info), 0);
      const char name[] = {'A', static_cast<char>(info.LeadByte[0])};
      wchar_t shownText[4] = {};
      ASSERT_EQ(MultiByteToWideChar(codePage, 0, name, 2, shownText, 4), 2);
      EXPECT_EQ(static_cast<char16_t>(shownText[1]), shown.second);
    }
  }
}

// The timer facts that the manual states (TextsTest holds it to them) are
// this system's: the tick Sleep counts in by default, and a timer period it
// grants.
TEST(ManualWindowsTest, TimerFactsAreTheSystems) {
  DWORD adjustment = 0;
  DWORD increment = 0;
  BOOL disabled = FALSE;
  ASSERT_NE(GetSystemTimeAdjustment(&adjustment, &increment, &disabled), 0);
  // In units of 100 ns.
  EXPECT_EQ(std::chrono::microseconds(increment / 10), kDefaultTimerTick);
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_GE(kFallbackTimerPeriod, caps.wPeriodMin);
  EXPECT_LE(kFallbackTimerPeriod, caps.wPeriodMax);
}

TEST(WindowsReadmeTest, NamesTheZipThisBuildMakes) {
  const std::string text =
      Flat(ReadFile(TreePath("source") / "cmake" / "README.txt.in"));
  ASSERT_FALSE(text.empty()) << "no cmake/README.txt.in";
  ExpectEvery(text, R"((quorvane-@VERSION@-[A-Za-z0-9_]+\.zip))",
              std::regex_replace(TreePath("package").filename().string(),
                                 std::regex(QUORVANE_VERSION), "@VERSION@"));
}

// Each text's example of a name in double quotes, "A\B C" opens B C in the
// folder A, holds: typed with its quotes, the name opens that deck.
TEST(QuotedNameExampleTest, EachTextsExampleOpensTheDeckItNames) {
  const fs::path source = TreePath("source");
  const struct {
    const char* name;
    std::string text;
  } kTexts[] = {
      {"README.md", Flat(ReadFile(source / "README.md"))},
      {"README.txt", Flat(ReadFile(source / "cmake" / "README.txt.in"))},
      {"the manual", ReadManPage().Text()},
      {"CHANGELOG.md", ReadChangelog().Text()},
  };
  // Code spans' backquotes around each part, in the Markdown texts; the
  // manual's plain text has a space before a stop that follows a font.
  const std::regex example(
      R"lit("([^"]+)"`? opens `?([^`]+?)`? in the folder `?([^`.,]+?)`? ?[.,])lit");
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.name);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text.text, found, example))
        << "no example of a name in quotes";
    const std::string quoted = found[1];
    SCOPED_TRACE(quoted);
    EXPECT_NE(quoted.find(' '), std::string::npos) << "no space to quote";
    TempDir dir;
    dir.Write(found[3].str() + "/" + found[2].str(), "Cinder Hound\r\n");
    Program program(dir.path());
    program.Send("\"" + quoted + "\"\r\n");
    program.CloseInput();
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(30000)), 0);
    EXPECT_NE(program.Output().find("Mishra's deck: Cinder Hound\n"),
              std::string::npos)
        << program.Output();
  }
}

}  // namespace
