// The facts the shipped texts state of Windows alone, against Windows' own:
// the status of a Ctrl-C, the double-byte code pages and the zip's name.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Documents.h"
#include "Program.h"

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

}  // namespace
