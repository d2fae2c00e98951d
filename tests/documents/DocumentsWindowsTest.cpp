// The facts the shipped texts state of Windows alone, against Windows' own:
// the status of a Ctrl-C, the double-byte code pages, the zip's name and the
// example of a name in quotes.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Documents.h"
#include "Program.h"
#include "TempDir.h"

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

// The code pages the manual calls double-byte are the ANSI code pages whose
// characters take up to two bytes, as this system defines them.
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
  const std::vector<std::string> stated =
      Matches(ReadManPage().Text(), R"(double-byte one \(([0-9, or]+)\))");
  ASSERT_FALSE(stated.empty()) << "the manual names no double-byte code page";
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
