#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DriverInput.h"
#include "TestSupport.h"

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
    EXPECT_EQ(ReadFileName(in, word, c.atInputStart, false), c.fits);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(Unread(in), c.unread);
  }
}

// Where quotes enclose names, as on Windows, a name that begins with one is
// the text up to the next on its line, as Explorer's "Copy as path" gives
// it; elsewhere, and with no closing quote on the line, it is one word.
TEST(ReadFileNameTest, QuotedNameHoldsItsSpacesWhereQuotesEncloseNames) {
  const std::string longest(kFileNameLimit, 'n');
  const struct {
    const char* name;
    std::string input;
    bool quotesEnclose;
    std::string word;
    bool fits;
    std::string unread;
  } kCases[] = {
      {"SpacesInQuotes", "\"My Decks\\Fire Deck.txt\" b.txt\n", true,
       "My Decks\\Fire Deck.txt", true, " b.txt\n"},
      {"NoSpaceInQuotes", "  \"decks\\short.txt\"\r\nq\n", true,
       "decks\\short.txt", true, "\r\nq\n"},
      {"TwoQuotedNamesOnALine", "\"a b.txt\" \"c d.txt\"\n", true, "a b.txt",
       true, " \"c d.txt\"\n"},
      {"TextAfterTheClosingQuoteStaysUnread", "\"a b\"c.txt\n", true, "a b",
       true, "c.txt\n"},
      {"EmptyQuotes", "\"\" b.txt", true, "", true, " b.txt"},
      {"QuoteInsideAWordIsPartOfIt", "a\"b c\"\n", true, "a\"b", true,
       " c\"\n"},
      {"NoClosingQuoteOnTheLineIsAWord", "\"My Decks.txt\nb\"\n", true, "\"My",
       true, "\nb\"\n"},
      {"NoClosingQuoteBeforeTheEnd", "\"a.txt", true, "\"a.txt", true, ""},
      {"QuotesArePartOfNamesElsewhere", "\"My Decks.txt\" b\n", false, "\"My",
       true, " Decks.txt\" b\n"},
      {"QuotedNameOfTheLimitFits", "\"" + longest + "\" b", true, longest, true,
       " b"},
      {"LongerQuotedNameReadThroughAndDropped", "\"" + longest + "n\" b", true,
       "", false, " b"},
      // With its quote, the word of an unclosed name is one byte longer.
      {"UnclosedWordOfTheLimitFits", "\"" + longest.substr(1) + " x\n", true,
       "\"" + longest.substr(1), true, "\n"},
      {"LongerUnclosedWordDropped", "\"" + longest + " x\n", true, "", false,
       "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::stringbuf in(c.input);
    std::string word = "stale";
    EXPECT_EQ(ReadFileName(in, word, false, c.quotesEnclose), c.fits);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(Unread(in), c.unread);
  }
  SCOPED_TRACE("QuoteAfterTheMark");
  std::stringbuf in("\xEF\xBB\xBF\"a b.txt\"\n");
  std::string word;
  EXPECT_TRUE(ReadFileName(in, word, true, true));
  EXPECT_EQ(word, "a b.txt");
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

// A source that hands out its pieces one a call, each cut to the size
// asked, then end; it records each read's size asked and bytes given.
struct PieceSource {
  std::vector<std::string> pieces;
  std::ptrdiff_t end = 0;
  std::vector<std::pair<std::size_t, std::string>> reads = {};
  std::size_t next = 0;

  std::ptrdiff_t Read(char* buffer, std::size_t size) {
    if (next == pieces.size()) {
      reads.emplace_back(size, "");
      return end;
    }
    std::string& piece = pieces[next];
    const std::size_t count = std::min(size, piece.size());
    std::copy_n(piece.data(), count, buffer);
    reads.emplace_back(size, piece.substr(0, count));
    piece.erase(0, count);
    if (piece.empty()) ++next;
    return static_cast<std::ptrdiff_t>(count);
  }
};

// Returns the bytes of text as pieces of one byte each.
std::vector<std::string> Bytewise(const std::string& text) {
  std::vector<std::string> pieces;
  for (const char byte : text) pieces.emplace_back(1, byte);
  return pieces;
}

// A names file saved as UTF-16, as Notepad and Windows PowerShell 5.1 save
// one, reads as its UTF-8; any other input as its bytes.
TEST(InputDecoderTest, Utf16InputReadsAsItsTextAndOtherInputAsItsBytes) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::string text;
    bool utf16;
    std::ptrdiff_t end = 0;  // A read error after the pieces, if negative.
  } kCases[] = {
      {"LittleEndian",
       {Utf16LeDeck(u"golem.txt wisp.txt\r\nq\r\n")},
       "golem.txt wisp.txt\r\nq\r\n",
       true},
      {"BigEndian",
       {Utf16BeDeck(u"J\u00F6tun.txt\n\u708E.txt\nq\n")},
       "J\xC3\xB6tun.txt\n\xE7\x82\x8E.txt\nq\n",
       true},
      {"ABytePerReadJoinsUnitsAndPairs",
       Bytewise(Utf16LeDeck(u"\u041Aa\U0001F70F\n")),
       "\xD0\x9A"
       "a\xF0\x9F\x9C\x8F\n",
       true},
      {"LoneSurrogateAndOddLastByte",
       {Utf16LeDeck(u"a\xDC00"
                    u"b") +
        "c"},
       "a" + kReplacement + "b" + kReplacement,
       true},
      {"MarkAlone", {"\xFE\xFF"}, "", true},
      {"ReadErrorAfterTheMark", {Utf16BeDeck(u"ab")}, "ab", true, -1},
      {"Bytes", {"golem.txt\nq\n"}, "golem.txt\nq\n", false},
      {"FirstByteAloneTellsItIsNoMark",
       {"a", "b\xFF\xFE"},
       "ab\xFF\xFE",
       false},
      {"Empty", {}, "", false},
      {"ReadErrorAtTheStart", {}, "", false, -1},
      {"FirstByteOfAMarkAlone", {"\xFF"}, "\xFF", false},
      {"FirstByteOfAMarkThenAnother", {"\xFF", "\xFFx"}, "\xFF\xFFx", false},
      {"BigEndianMarkReversedIsNoMark", {"\xFE\xFE"}, "\xFE\xFE", false},
      {"MarkAfterTheStartIsBytes",
       {"a\xFF\xFE"
        "b"},
       "a\xFF\xFE"
       "b",
       false},
      // Passed over later, by ReadFileName.
      {"Utf8Mark",
       {"\xEF\xBB\xBF"
        "a"},
       "\xEF\xBB\xBF"
       "a",
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}}) {
      SCOPED_TRACE("read " + std::to_string(size) + " bytes at a time");
      PieceSource source{c.pieces, c.end};
      // How many reads of the source the mark had taken when it was found.
      std::vector<std::size_t> readsAtMark;
      InputDecoder decoder(
          [&source](char* buffer, std::size_t count) {
            return source.Read(buffer, count);
          },
          [&] { readsAtMark.push_back(source.reads.size()); });
      std::string text;
      std::vector<char> buffer(size);
      std::ptrdiff_t got = 0;
      while ((got = decoder.Read(buffer.data(), size)) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
      }
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(got, c.end);
      // The source's end or failure is for good: it is not asked again.
      const std::size_t reads = source.reads.size();
      EXPECT_EQ(decoder.Read(buffer.data(), size), c.end);
      EXPECT_EQ(source.reads.size(), reads);
      // Until the first bytes tell whether a mark is there, no read asks for
      // more than the rest of one, so that the platform hears of the mark
      // before anything after it is read.
      std::string start;
      std::size_t startReads = 0;
      while (startReads < source.reads.size() && start.size() < 2) {
        const auto& read = source.reads[startReads++];
        EXPECT_LE(read.first, 2 - start.size())
            << "read " << startReads << " asked for more than the mark";
        start += read.second;
        if (read.second.empty() || (start[0] != '\xFF' && start[0] != '\xFE')) {
          break;
        }
      }
      EXPECT_EQ(readsAtMark, c.utf16 ? std::vector<std::size_t>{startReads}
                                     : std::vector<std::size_t>{});
    }
  }
}

}  // namespace
