// The runs of the built program that only Windows has: names piped in its
// code pages and the program's version resource; and what the shared runs in
// QuorvaneTest.cpp take from this platform.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Program.h"
#include "Runs.h"
#include "TempDir.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const char* const kNullDevice = "NUL";

const bool kOpensNameOf4096Bytes = true;

bool AnsiIsDoubleByte() {
  CPINFO info{};
  return GetCPInfo(CP_ACP, &info) != 0 && info.MaxCharSize > 1;
}

// A name in double quotes, as Explorer's "Copy as path" and a file dropped
// onto the console give it, is the text between them; no Windows file name
// holds a quote, so a name whose quote is not closed on its line opens none.
std::vector<RunCase> PlatformRuns() {
  const std::string fireDeck = OneCardDeck("Ash Veil");
  return {
      {"QuotedNamesWithSpacesOpen",
       "\"My Decks\\Fire Deck.txt\" \"wisp.txt\"\r\nq\r\n",
       kBanner + kFirstPrompt + fireDeck + kSecondPrompt + kSecondDeck,
       {{"My Decks/Fire Deck.txt", "Ash Veil\r\n"}}},
      {"QuotedNamesFromAUtf16File",
       Utf16LeDeck(u"\"golem.txt\"\r\n\"My Decks\\Fire Deck.txt\"\r\nq\r\n"),
       kBanner + kFirstPrompt + kFirstDeck + kSecondPrompt + fireDeck,
       {{"My Decks/Fire Deck.txt", "Ash Veil\r\n"}}},
      {"UnclosedQuoteIsNotFound", "\"golem.txt wisp.txt\r\n\"\r\n",
       kBanner + kFirstPrompt + kNotFound},
  };
}

std::vector<FailedInput> PlatformFailedInputs() { return {}; }

// In the system's words, which differ between versions and languages.
void ExpectReadErrorLine(const std::string& errors, const std::string& prefix,
                         const std::string& /*error*/) {
  EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
  EXPECT_GT(errors.size(), prefix.size() + 1);
  EXPECT_EQ(errors.find('\n'), errors.size() - 1);
}

std::vector<FailedOutput> PlatformFailedOutputs() { return {}; }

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

// Standard error is text.
void ExpectErrorLine(Program& program, const std::string& line) {
  EXPECT_EQ(program.Errors(), line.empty() ? "" : line + "\r\n");
}

namespace {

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

}  // namespace
