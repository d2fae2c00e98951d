#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DriverInput.h"

namespace {

// Returns what in has not handed out yet.
std::string Unread(std::stringbuf& in) {
  std::string rest;
  for (int c = in.sbumpc(); c != std::stringbuf::traits_type::eof();
       c = in.sbumpc()) {
    rest += static_cast<char>(c);
  }
  return rest;
}

struct NameCase {
  const char* name;
  std::string input;
  bool atInputStart;
  std::string word;
  bool fits;
  std::string unread;
};

TEST(ReadFileNameTest, ReadsOneWordAndLeavesTheRest) {
  const std::string longest(kFileNameLimit, 'n');
  const NameCase kCases[] = {
      {"OneWord", "urza.txt\nq\n", false, "urza.txt", true, "\nq\n"},
      {"LeadingSpaceAndLinesSkipped", " \t\r\n\nmishra.txt x", false,
       "mishra.txt", true, " x"},
      {"TwoNamesOnALine", "a.txt b.txt\n", false, "a.txt", true, " b.txt\n"},
      {"EndOfInputGivesNoName", "  \n", false, "", true, ""},
      {"MarkAtTheStartPassedOver", "\xEF\xBB\xBFmishra.txt\n", true,
       "mishra.txt", true, "\n"},
      {"MarkThenSpaceStillSkipsTheSpace", "\xEF\xBB\xBF  a.txt", true, "a.txt",
       true, ""},
      {"MarkLaterIsPartOfTheName",
       "\xEF\xBB\xBF"
       "a.txt",
       false,
       "\xEF\xBB\xBF"
       "a.txt",
       true, ""},
      {"HalfAMarkBeginsTheName",
       "\xEF\xBB"
       "a.txt\n",
       true,
       "\xEF\xBB"
       "a.txt",
       true, "\n"},
      {"HalfAMarkThenSpaceIsAName", "\xEF\xBB b.txt", true, "\xEF\xBB", true,
       " b.txt"},
      {"NameOfTheLimitFits", longest + "\n", false, longest, true, "\n"},
      {"LongerNameReadThroughAndDropped", longest + "nn next", false, "", false,
       " next"},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::stringbuf in(c.input);
    std::string word = "stale";
    EXPECT_EQ(ReadFileName(in, word, c.atInputStart), c.fits);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(Unread(in), c.unread);
  }
}

struct QuitCase {
  const char* name;
  std::string input;
  std::string unread;  // What follows the quit line, or "" at the end.
};

TEST(WaitForQuitTest, EndsAfterTheLineThatIsExactlyQ) {
  const QuitCase kCases[] = {
      {"FirstLine", "q\nafter", "after"},
      {"CarriageReturnEnded", "q\r\nafter", "after"},
      {"OthersIgnored", "Q\n q\nq \nqq\nquit\n\nq\nafter", "after"},
      {"TwoCarriageReturnsAreNoQ", "q\r\r\nq\nafter", "after"},
      {"RestOfTheNameLineFirst", " b.txt\nq\n", ""},
      {"FinalQWithoutLineFeed", "x\nq", ""},
      {"EndOfInputEndsTheWait", "x\ny\n", ""},
      {"LongLinesHeldInPart", std::string(100000, 'q') + "\nq\nafter", "after"},
  };
  for (const QuitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::stringbuf in(c.input);
    WaitForQuit(in);
    EXPECT_EQ(Unread(in), c.unread);
  }
}

}  // namespace
