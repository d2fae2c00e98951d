#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConsoleTextWindows.h"
#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A stand-in for a double-byte code page such as 932: a lead byte takes the
// byte after it, whatever it is, as a console's decoder does. A pair shows
// as one kanji, and a pair that is no character, or a lead byte alone, as
// the dot that code page 932 draws for one; every other byte as Latin-1.
std::u16string DoubleByte(std::string_view bytes) {
  const auto isLead = [](unsigned char byte) {
    return (0x81 <= byte && byte <= 0x9F) || (0xE0 <= byte && byte <= 0xFC);
  };
  std::u16string units;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (!isLead(byte)) {
      units += static_cast<char16_t>(byte);
    } else if (++at < bytes.size() &&
               0x40 <= static_cast<unsigned char>(bytes[at]) &&
               bytes[at] != '\x7F') {
      units += u'\u6F22';
    } else {
      units += u'\u30FB';
    }
  }
  return units;
}

TEST(ConsoleLineDecoderTest, EachLineShowsAsItsCharacters) {
  struct Write {
    std::string bytes;
    bool flush;
  };
  const struct {
    const char* name;
    std::vector<Write> writes;
    std::vector<std::u16string> shown;  // After each write (and its flush).
    bool doubleByte = false;            // The ANSI code page's kind.
    CodePageDecode decodeAnsi = Latin1;
  } kCases[] = {
      {"Utf8LineAsUtf8",
       {{"J\xC3\xB6tun Brute\n", false}},
       {u"J\u00F6tun Brute\n"}},
      {"OtherLineThroughAnsi",
       {{"J\xF6tun Brute\n", false}},
       {u"J\u00F6tun Brute\n"}},
      {"EachLineDecidedAlone",
       {{"\xC3\x86ther\n\xC6ther\n", false}},
       {u"\u00C6ther\n\u00C6ther\n"}},
      {"LineWaitsForItsLineFeed",
       {{"Tide ", false}, {"Golem", false}, {"\n", false}},
       {u"", u"", u"Tide Golem\n"}},
      {"FlushShowsThePrompt",
       {{"Mishra's deck: ", true}},
       {u"Mishra's deck: "}},
      {"SequenceSplitAcrossWrites",
       {{"J\xC3", false}, {"\xB6tun\n", false}},
       {u"", u"J\u00F6tun\n"}},
      // The rest of the line is decided alone: read with its start, it
      // would not be UTF-8.
      {"FlushShowsAllWrittenSoFar",
       {{"J\xC3\xB6", true}, {"tun \xF6\n", true}},
       {u"J\u00F6", u"tun \u00F6\n"}},
      {"AnsiLineHoldsNothingAtFlush",
       {{"\xE9p\xE9\xC3", true}},
       {u"\u00E9p\u00E9\u00C3"}},
      {"BomLineIsUtf8",
       {{"\xEF\xBB\xBFTide Golem\n", false}},
       {u"\uFEFFTide Golem\n"}},
      {"EmptyLine", {{"\n", true}, {"", true}}, {u"\n", u""}},
      {"CarriageReturnKept", {{"ab\r\n", false}}, {u"ab\r\n"}},
      {"MixedLineShowsEachCardAsItsOwn",
       {{"indexp: J\xC3\xB6tun UTF8  index: Fr\xEAne ANSI\n", false}},
       {u"indexp: J\u00F6tun UTF8  index: Fr\u00EAne ANSI\n"}},
      {"BomInsideAMixedLineIsOneCharacter",
       {{"indexp: \xEF\xBB\xBF"
         "Alpha Golem  index: Fr\xEAne ANSI\n",
         false}},
       {u"indexp: \uFEFFAlpha Golem  index: Fr\u00EAne ANSI\n"}},
      {"EveryCharacterLengthBesideAnsi",
       {{"\xE9\xC3\xB6\xE9\xE7\x82\x8E\xE9\xF0\x9F\x83\x8F\xE9\n", false}},
       {u"\u00E9\u00F6\u00E9\u708E\u00E9\U0001F0CF\u00E9\n"}},
      // Each byte of a sequence that is no character is a byte on its own.
      {"OnlyStrictCharactersInAMixedLine",
       {{"\xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82( \xF5 \xC3\xA9\n",
         false}},
       {u"\u00C0\u0080 \u00ED\u00A0\u0080 \u00F4\u0090\u0080\u0080 "
        u"\u00E2\u0082( \u00F5 \u00E9\n"}},
      {"DoubleByteAnsiTakesAMixedLineWhole",
       {{"J\xC3\xB6tun  Fr\xEAne\n", false}},
       {u"J\u00C3\u00B6tun  Fr\u00EAne\n"},
       true},
      {"DoubleByteAnsiLeavesAUtf8LineUtf8",
       {{"J\xC3\xB6tun\n", false}},
       {u"J\u00F6tun\n"},
       true},
      // A name cut after a lead byte, as a long Shift-JIS card is.
      {"DoubleByteLeadByteAtALineEndKeepsItsLineFeed",
       {{"\x8A\xBF\x8A\n\x8A\xBF\n", false}},
       {u"\u6F22\u30FB\n\u6F22\n"},
       true,
       DoubleByte},
      {"DoubleByteLeadByteEndingANameKeepsBothSpaces",
       {{"indexp: \x8A\xBF\x8A  index: \x8A\xBF\n", false}},
       {u"indexp: \u6F22\u30FB  index: \u6F22\n"},
       true,
       DoubleByte},
      {"DoubleByteTrailBytesThatAreAsciiStayPaired",
       {{"\x95\x5C\x83\x41 \x8A\x7E\n", false}},
       {u"\u6F22\u6F22 \u6F22\n"},
       true,
       DoubleByte},
      {"DoubleByteBomBeforeAnsiIsOneCharacter",
       {{"\xEF\xBB\xBF\x8A\xBF\n", false}},
       {u"\uFEFF\u6F22\n"},
       true,
       DoubleByte},
      {"DoubleByteBomOfANameInsideALine",
       {{"indexp: \xEF\xBB\xBF\x8A\xBF  index: \xEF\xBB\xBF\x8A\xBF\n", true}},
       {u"indexp: \uFEFF\u6F22  index: \uFEFF\u6F22\n"},
       true,
       DoubleByte},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ConsoleLineDecoder decoder(c.decodeAnsi, c.doubleByte);
    std::vector<std::u16string> shown;
    for (const auto& write : c.writes) {
      shown.push_back(decoder.Write(write.bytes));
      if (write.flush) shown.back() += decoder.Flush();
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// Every byte from 0x30 to 0x40 after a lead byte, as code page 932 takes
// them: those below 0x40 stand alone, so a name cut after its lead byte
// keeps the digit or sign after it; 0x40 is the first that pairs.
TEST(ConsoleLineDecoderTest, DoubleByteBytesFrom30To40AfterALeadByte) {
  ConsoleLineDecoder decoder(DoubleByte, true);
  for (int byte = 0x30; byte <= 0x40; ++byte) {
    SCOPED_TRACE(byte);
    const std::u16string shown =
        byte < 0x40 ? std::u16string(u"\u30FB") + static_cast<char16_t>(byte)
                    : std::u16string(u"\u6F22");
    EXPECT_EQ(
        decoder.Write(std::string("\x8A") + static_cast<char>(byte) + "\n"),
        shown + u"\n");
  }
}

#ifdef _WIN32
// The double-byte code pages as this system defines them: no lead byte
// pairs with a byte below 0x40, which the decoder lets stand alone, and in
// 932, as DoubleByte has it, 0x40 pairs.
TEST(ConsoleLineDecoderTest, DoubleByteCodePagesPairNoByteBelow40) {
  for (const UINT codePage : {932u, 936u, 949u, 950u}) {
    SCOPED_TRACE(codePage);
    int leads = 0;
    int pairedAt40 = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(lead)) == 0) continue;
      ++leads;
      for (int byte = 0x30; byte <= 0x40; ++byte) {
        const char pair[] = {static_cast<char>(lead), static_cast<char>(byte)};
        wchar_t units[2];
        const bool pairs = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS,
                                               pair, 2, units, 2) == 1;
        if (byte < 0x40) {
          EXPECT_FALSE(pairs) << lead << " pairs with " << byte;
        } else if (pairs) {
          ++pairedAt40;
        }
      }
    }
    EXPECT_GT(leads, 0) << "no lead bytes: the code page is missing";
    if (codePage == 932) {
      EXPECT_GT(pairedAt40, 0);
    }
  }
}
#endif

// Nothing flushes inside a character, and should something do so, what it
// shows is no concern; but nothing may be held back.
TEST(ConsoleLineDecoderTest, FlushInsideACharacterHoldsNothingBack) {
  ConsoleLineDecoder decoder(Latin1, false);
  EXPECT_EQ(decoder.Write("J\xC3"), u"");
  EXPECT_NE(decoder.Flush(), u"");
  EXPECT_EQ(decoder.Flush(), u"");
  EXPECT_EQ(decoder.Write("tun\n"), u"tun\n");
}

TEST(ConsoleWritesTest, PiecesWithinTheLimitAsTheConsoleShowsThem) {
  const struct {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> pieces;  // At most 4 units each.
  } kCases[] = {
      {"Empty", u"", {}},
      {"LineFeedsGetCarriageReturns", u"a\nb\n", {u"a\r\nb", u"\r\n"}},
      {"CutAtTheLimit", u"abcdefghij", {u"abcd", u"efgh", u"ij"}},
      {"PairNotSplit", u"abc\U0001F0CFd", {u"abc", u"\U0001F0CFd"}},
      {"CrLfNotSplit", u"abc\nd", {u"abc", u"\r\nd"}},
      {"LoneHighSurrogateIsOneUnit", u"abc\xD800x", {u"abc\xD800", u"x"}},
      {"ByteOrderMarksLeftOut", u"\uFEFFTi\uFEFFde", {u"Tide"}},
      {"OnlyAByteOrderMark", u"\uFEFF", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConsoleWrites(c.text, 4), c.pieces);
  }
}

TEST(ConsoleInputEncoderTest, ReadsBecomeUtf8WithLineFeeds) {
  const struct {
    const char* name;
    std::vector<std::u16string> reads;
    std::vector<std::string> text;  // After each read.
  } kCases[] = {
      {"NonAsciiName",
       {u"J\u00F6tun \u708E.txt\r\n"},
       {"J\xC3\xB6tun \xE7\x82\x8E.txt\n"}},
      {"SurrogatePairSplitBetweenReads",
       {u"\xD83C", u"\xDCCF\r\n"},
       {"", "\xF0\x9F\x83\x8F\n"}},
      {"CrLfSplitBetweenReads", {u"q\r", u"\n"}, {"q", "\n"}},
      {"LoneCarriageReturnKept", {u"a\rb\r", u"c"}, {"a\rb", "\rc"}},
      {"LoneSurrogatesReplaced",
       {u"\xDC00"
        u"a\xD800"
        u"b\xD800",
        u"\xD800\n"},
       {"\xEF\xBF\xBD"
        "a\xEF\xBF\xBD"
        "b",
        "\xEF\xBF\xBD\xEF\xBF\xBD\n"}},
      {"EmptyLine", {u"\r\n"}, {"\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ConsoleInputEncoder encoder;
    std::vector<std::string> text;
    for (const auto& read : c.reads) text.push_back(encoder.Encode(read));
    EXPECT_EQ(text, c.text);
  }
}

// The console double: each read a scripted text, or nothing for a read that
// fails. Only a failed read or Ctrl-Z at a read's start ends the input, and
// then no read is asked for again.
TEST(ConsoleReaderTest, OnlyAFailedReadOrCtrlZEndsTheInput) {
  const struct {
    const char* name;
    std::vector<std::optional<std::u16string>> reads;
    std::vector<std::string> text;  // Each Read's.
    std::size_t readsAsked;
    bool ended;
  } kCases[] = {
      // Ctrl-C or Ctrl-Break ignored, as under "start /b", at a prompt.
      {"EmptyReadsAreNoEnd",
       {u"", u"", u"golem.txt\r\n"},
       {"golem.txt\n"},
       3,
       false},
      {"EmptyReadBeforeTheQuitLine",
       {u"golem.txt\r\n", u"", u"q\r\n"},
       {"golem.txt\n", "q\n"},
       3,
       false},
      {"HeldCarriageReturnReadsOn", {u"\r", u"\n"}, {"\n"}, 2, false},
      {"CtrlZEndsForGood", {u"\x1A\r\n", u"wisp.txt\r\n"}, {"", ""}, 1, true},
      {"FailedReadEndsForGood",
       {std::nullopt, u"wisp.txt\r\n"},
       {"", ""},
       1,
       true},
      {"CtrlZInsideALineIsText", {u"a\x1A\r\n"}, {"a\x1A\n"}, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::size_t asked = 0;
    ConsoleReader reader(
        [&](char16_t* units, std::size_t size) -> std::ptrdiff_t {
          if (asked == c.reads.size()) return -1;  // Past the script.
          const auto& read = c.reads[asked++];
          if (!read || read->size() > size) return -1;
          std::copy(read->begin(), read->end(), units);
          return static_cast<std::ptrdiff_t>(read->size());
        });
    std::vector<std::string> text;
    for (std::size_t i = 0; i < c.text.size(); ++i)
      text.push_back(reader.Read());
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(asked, c.readsAsked);
    EXPECT_EQ(reader.Ended(), c.ended);
  }
}

}  // namespace
