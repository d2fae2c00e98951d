/*
 * Checks UTF-8 validation, the choice of where to cut a text so that no character is split, and
 * conversion between UTF-8 and UTF-16 in both directions. Hand-written tables pin down the edge
 * cases by name, and loops then cover whole ranges of bytes, units or code points. The UTF-16
 * decoder keeps state between calls: Decode appends to the caller's string for each piece, and
 * Finish must come last to settle whatever is still held. Its output is compared with
 * Utf16ToUtf8Model, and the last test sends every scalar value through encoder, converter and
 * decoder in turn.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleTextWindows.h"
#include "TestSupport.h"
#include "Unicode.h"

namespace {

// The rows sit on both sides of each limit: F4 8F BF BF is accepted as the largest code point,
// while F4 90 80 80 is refused. A text that merely ends too early is not UTF-8 either, but it
// reports a tail, which sets it apart from one that no further bytes could repair.
TEST(Utf8Test, WellFormedAndIncompleteSequences) {
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
    // Number of bytes at the end that start a character more input could still complete. E7 82
    // gives 2, but ED A0 gives 0, because any third byte would make it a surrogate. In E2 82 C3
    // only the C3 counts, as it breaks the character before it and may begin a new one.
    std::size_t tail;
  } kTexts[] = {
      {"Empty", "", true, 0},
      {"Ascii", "Tide Golem", true, 0},
      {"TwoThreeAndFourBytes", "J\xC3\xB6tun \xE7\x82\x8E \xF0\x9F\x83\x8F",
       true, 0},
      {"Bom", "\xEF\xBB\xBFTide Golem", true, 0},
      {"LargestCodePoint", "\xF4\x8F\xBF\xBF", true, 0},
      {"AnsiByte", "J\xF6tun", false, 0},
      {"LoneContinuation", "\x80", false, 0},
      {"OverlongTwoBytes", "\xC0\x80", false, 0},
      {"OverlongC1", "\xC1\xBF", false, 0},
      {"OverlongThreeBytes", "\xE0\x9F\xBF", false, 0},
      {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", false, 0},
      {"Surrogate", "\xED\xA0\x80", false, 0},
      {"AboveLargestCodePoint", "\xF4\x90\x80\x80", false, 0},
      {"ByteF5", "\xF5\x80\x80\x80", false, 0},
      {"ByteFF", "\xFF", false, 0},
      {"LeadThenAscii", "\xC3(", false, 0},
      {"ThirdByteNotContinuation", "\xE2\x82\xC3", false, 1},
      {"FourthByteNotContinuation", "\xF0\x9F\x83(", false, 0},
      {"EndsInsideTwoBytes", "J\xC3", false, 1},
      {"EndsInsideThreeBytes", "a\xE7\x82", false, 2},
      {"EndsInsideFourBytes", "\xF0\x9F\x83", false, 3},
      {"EndsInsideSurrogate", "\xED\xA0", false, 0},
      {"EndsInsideOverlong", "\xE0\x80", false, 0},
      {"EndsInsideAboveLargest", "\xF4\x90", false, 0},
      {"ContinuationsOnly", "a\x80\x80\x80", false, 0},
  };
  // The trace names the failing row, and EXPECT rather than ASSERT lets the remaining rows run.
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.name);
    EXPECT_EQ(IsUtf8(text.bytes), text.utf8);
    EXPECT_EQ(IncompleteUtf8Tail(text.bytes), text.tail);
  }
}

// Goes through all 65536 byte pairs, so the expected answer is computed rather than listed.
TEST(Utf8Test, TwoByteTextsAreUtf8ExactlyWhenTheStandardSaysSo) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string bytes = {static_cast<char>(first),
                                 static_cast<char>(second)};
      const bool ascii = first < 0x80 && second < 0x80;
      // Two-byte leads start at C2 because C0 and C1 could only encode values below 0x80, which
      // already have a one-byte form.
      const bool pair =
          0xC2 <= first && first <= 0xDF && 0x80 <= second && second <= 0xBF;
      ASSERT_EQ(IsUtf8(bytes), ascii || pair) << first << " " << second;
    }
  }
}

// The cut moves back only when head's last bytes and the first bytes of next together form a
// well-formed character. With E2 before 82 AC it falls ahead of the E2, giving 1. With E2 before a
// lone 82 the character is still not complete, so all of head is kept, giving 2. The same holds
// for text in another encoding, such as E9 before a space.
TEST(Utf8Test, CutFallsBeforeACharacterItWouldSplit) {
  const struct {
    const char* name;
    std::string head;
    std::string next;
    // Bytes of head that stay in front of the cut; equal to head's size when nothing is split.
    std::size_t keep;
  } kCuts[] = {
      {"Ascii", "Tide", " Golem", 4},
      {"EmptyHead", "", "Tide", 0},
      {"CharacterEndsAtTheCut", "J\xC3\xB6", "tun", 3},
      {"TwoBytesSplit", "J\xC3", "\xB6tun", 1},
      {"ThreeBytesSplitAfterOne", "a\xE2", "\x82\xAC", 1},
      {"ThreeBytesSplitAfterTwo", "a\xE2\x82", "\xAC", 1},
      {"FourBytesSplitAfterOne", "a\xF0", "\x9F\x83\x8F", 1},
      {"FourBytesSplitAfterThree", "a\xF0\x9F\x83", "\x8F", 1},
      {"OnlyThreeBytesOfNextLookedAt", "a\xF0", "\x9F\x83\x8Fxyz", 1},
      {"NextEndsTooSoon", "a\xE2", "\x82", 2},
      {"NothingNext", "a\xC3", "", 2},
      {"NextNotAContinuation", "a\xC3", "(", 2},
      {"ThirdByteNotAContinuation", "a\xE2\x82", "\xC3", 3},
      {"FourthByteNotAContinuation", "a\xF0\x9F\x83", "A", 4},
      {"Surrogate", "a\xED", "\xA0\x80", 2},
      {"Overlong", "a\xE0", "\x80\x80", 2},
      {"AboveLargestCodePoint", "a\xF4", "\x90\x80\x80", 2},
      {"AnsiLeadByte", "Caf\xE9", " Royale", 4},
      {"AnsiBeforeTheSplit", "J\xF6tun \xC3", "\xA9", 7},
      {"StrayContinuationBeforeTheSplit", "a\x80\xC3", "\xA9", 3},
  };
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.name);
    EXPECT_EQ(CutBeforeSplitCharacter(cut.head, cut.next), cut.keep);
  }
}

// A double-byte text can't be judged from its last byte, since the same value may be a lead or a
// trail. Three 82 bytes are one pair and an unfinished lead, so 2 are kept; four are two pairs, so
// all 4 are kept. B1 stands alone in code page 932 and never holds the cut back. Literals are
// broken after \x82 where an A follows, because the hex escape would otherwise take the A as
// another digit.
TEST(DoubleByteTest, CutFallsBeforeALeadByteThatWouldEndTheText) {
  const struct {
    const char* name;
    std::string head;
    std::size_t keep;
  } kCuts[] = {
      {"Empty", "", 0},
      {"Ascii", "Tide", 4},
      {"LeadByteLast", "ab\x82", 2},
      {"PairLast", "a\x82\xA0", 3},
      // Read from the start: the second 0x82 is the first one's trail.
      {"TrailThatIsALeadByteToo", "\x82\x82\x82", 2},
      {"AsciiTrail",
       "\x82"
       "A\x82",
       2},
      {"PairsToTheEnd", "\x82\x82\x82\x82", 4},
      {"SingleByteKatakanaLast", "a\xB1", 2},
  };
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.name);
    EXPECT_EQ(CutBeforeSplitDoubleByte(cut.head, IsLeadByteIn932), cut.keep);
  }
}

// Output has to wait until a unit, or a surrogate pair, is complete. U+1F0CF in little-endian
// order is 3C D8 CF DC; handed in as 3C, then D8 CF, then DC, it yields nothing until the last
// byte. A surrogate without its partner becomes U+FFFD, but a high one is reported only once the
// next unit or the end of input shows that no partner follows. Texts with NUL bytes are built with
// an explicit length, as a plain literal would stop at the first one.
TEST(Utf16Test, DecodesPiecesAsTheyArrive) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    bool bigEndian;
    // Each piece, and the UTF-8 decoded once it has arrived.
    std::vector<std::pair<std::string, std::string>> pieces;
    std::string finished;  // Once the input has ended.
  } kTexts[] = {
      {"LittleEndian",
       false,
       {{Utf16Bytes(u"A\u00E9\u708E", false), "A\xC3\xA9\xE7\x82\x8E"}},
       "A\xC3\xA9\xE7\x82\x8E"},
      {"BigEndian",
       true,
       {{Utf16Bytes(u"A\u00E9\u708E", true), "A\xC3\xA9\xE7\x82\x8E"}},
       "A\xC3\xA9\xE7\x82\x8E"},
      {"NulAndLineBreaks",
       false,
       {{std::string("\0\0\r\0\n\0", 6), std::string("\0\r\n", 3)}},
       std::string("\0\r\n", 3)},
      {"UnitSplitAcrossPieces",
       false,
       {{"A", ""}, {std::string(1, '\0'), "A"}},
       "A"},
      {"PairSplitAcrossPieces",
       false,
       {{std::string(1, '\x3C'), ""},
        {"\xD8\xCF", ""},
        {"\xDC", "\xF0\x9F\x83\x8F"}},
       "\xF0\x9F\x83\x8F"},
      {"LoneHighSurrogate",
       false,
       {{Utf16Bytes(u"\xD83C"
                    u"A",
                    false),
         kReplacement + "A"}},
       kReplacement + "A"},
      {"LoneLowSurrogate",
       true,
       {{Utf16Bytes(u"\xDCCF"
                    u"A",
                    true),
         kReplacement + "A"}},
       kReplacement + "A"},
      {"HighSurrogateTwice",
       false,
       {{Utf16Bytes(u"\xD83C\xD83C\xDCCF", false),
         kReplacement + "\xF0\x9F\x83\x8F"}},
       kReplacement + "\xF0\x9F\x83\x8F"},
      {"HighSurrogateEndsTheInput",
       false,
       {{Utf16Bytes(u"A\xD83C", false), "A"}},
       "A" + kReplacement},
      {"OddLastByte",
       false,
       {{std::string("A\0B", 3), "A"}},
       "A" + kReplacement},
      {"ByteOrderMarkIsACharacter",
       false,
       {{"\xFF\xFE", "\xEF\xBB\xBF"}},
       "\xEF\xBB\xBF"},
  };
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.name);
    Utf16Decoder decoder(text.bigEndian);
    std::string utf8;
    for (const auto& piece : text.pieces) {
      decoder.Decode(piece.first, utf8);
      // Decode appends, so each expected value is all the text so far, not just what this piece
      // added.
      EXPECT_EQ(utf8, piece.second);
    }
    decoder.Finish(utf8);
    EXPECT_EQ(utf8, text.finished);
  }
}

// Returns the UTF-8 that decoder gives for bytes handed in as pieces that
// end at each of cuts, and fails unless what it gives so far is always a
// start of what it gives in the end: nothing decoded is taken back.
std::string DecodeInPieces(Utf16Decoder decoder, const std::string& bytes,
                           const std::vector<std::size_t>& cuts) {
  // The cuts must ascend and stay within bytes. A cut at 0, at the end or repeated just hands over
  // an empty piece, which must change nothing.
  std::string text;
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    decoder.Decode(bytes.substr(at, cut - at), text);
    at = cut;
  }
  decoder.Decode(bytes.substr(at), text);
  const std::string beforeEnd = text;
  decoder.Finish(text);
  // EXPECT is needed here, since ASSERT can only be used in functions that return void.
  EXPECT_EQ(text.substr(0, beforeEnd.size()), beforeEnd);
  return text;
}

// The decoder against the model, for every unit alone and on each side of a
// surrogate, and for every text of up to three units from each side of each
// range's bounds, with and without an odd last byte, in every way a
// piece can end.
TEST(Utf16Test, DecoderAgreesWithTheModel) {
  std::vector<std::u16string> texts;
  // The counter is wider than a unit because a char16_t could never exceed 0xFFFF, and the loop
  // would not end.
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const auto one = static_cast<char16_t>(unit);
    texts.push_back({one});
    // Whenever the unit is a low surrogate this forms a pair, and the next line does so for each
    // high surrogate; otherwise the fixed surrogate is left alone.
    texts.push_back({u'\xD800', one});
    texts.push_back({one, u'\xDC00'});
  }
  const char16_t kBounds[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF,
                              0x0800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                              0xDFFF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFF};
  std::vector<std::u16string> shortTexts = {u""};
  for (std::size_t length = 1; length <= 3; ++length) {
    // Collected apart, as growing shortTexts inside the loop over it would invalidate the
    // iteration.
    std::vector<std::u16string> longer;
    for (const std::u16string& text : shortTexts) {
      // Extends only the texts of the previous round; shorter ones have had their turn and would
      // give duplicates. With 15 bounds this makes 1 + 15 + 225 + 3375 = 3616 texts, the empty one
      // included.
      if (text.size() != length - 1) continue;
      for (const char16_t unit : kBounds) longer.push_back(text + unit);
    }
    shortTexts.insert(shortTexts.end(), longer.begin(), longer.end());
  }
  for (const bool bigEndian : {false, true}) {
    for (const std::u16string& text : texts) {
      const std::string bytes = Utf16Bytes(text, bigEndian);
      ASSERT_EQ(DecodeInPieces(Utf16Decoder(bigEndian), bytes, {}),
                Utf16ToUtf8Model(bytes, bigEndian))
          << testing::PrintToString(text);
    }
    for (const std::u16string& text : shortTexts) {
      for (const std::string& odd : {std::string(), std::string("X")}) {
        const std::string bytes = Utf16Bytes(text, bigEndian) + odd;
        const std::string model = Utf16ToUtf8Model(bytes, bigEndian);
        std::vector<std::size_t> everyByte;
        // Both ends are included, so an empty first piece and an empty last piece are tried as
        // well.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
          ASSERT_EQ(DecodeInPieces(Utf16Decoder(bigEndian), bytes, {cut}),
                    model)
              << testing::PrintToString(bytes) << " cut at " << cut;
          // Gathers every cut, so that after the loop a 4-byte text is split at 0, 1, 2, 3 and 4:
          // single bytes with an empty piece on either side.
          everyByte.push_back(cut);
        }
        ASSERT_EQ(DecodeInPieces(Utf16Decoder(bigEndian), bytes, everyByte),
                  model)
            << testing::PrintToString(bytes) << " a byte at a time";
      }
    }
  }
}

TEST(Utf8Test, ConvertsToUtf16) {
  EXPECT_EQ(Utf8ToUtf16(""), u"");
  EXPECT_EQ(Utf8ToUtf16("J\xC3\xB6tun Brute"), u"J\u00F6tun Brute");
  EXPECT_EQ(Utf8ToUtf16("\xE7\x82\x8E\xE3\x81\xAE\xE7\xAB\x9C"),
            u"\u708E\u306E\u7ADC");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x83\x8F"), u"\U0001F0CF");
  // A leading byte order mark is kept as a character, not dropped.
  EXPECT_EQ(Utf8ToUtf16("\xEF\xBB\xBFx"), u"\uFEFFx");
}

// Every scalar value goes from UTF-16 to UTF-8 and back unchanged, in either
// byte order, and each proper prefix of its UTF-8 is an incomplete tail.
TEST(Utf8Test, EveryCodePointRoundTrips) {
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates are not scalar values and have no well-formed UTF-8.
    if (0xD800 <= code && code < 0xE000) continue;
    std::u16string units;
    if (code < 0x10000) {
      units += static_cast<char16_t>(code);
    } else {
      // Splits the 20 bits above 0x10000 into two halves. For U+1F0CF, 0xF0CF shifted right by 10
      // is 0x3C, giving D83C, and its low ten bits are 0xCF, giving DCCF.
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    // A new encoder for each code point keeps anything held from one out of the next.
    ConsoleInputEncoder encoder;
    // The final x takes a held carriage return out.
    std::string utf8 = encoder.Encode(units + u"x");
    // The x is a single byte in UTF-8, so this removes exactly it.
    utf8.pop_back();
    ASSERT_TRUE(IsUtf8(utf8)) << std::hex << "U+" << code;
    ASSERT_EQ(Utf8ToUtf16(utf8), units) << std::hex << "U+" << code;
    for (const bool bigEndian : {false, true}) {
      Utf16Decoder decoder(bigEndian);
      std::string decoded;
      decoder.Decode(Utf16Bytes(units, bigEndian), decoded);
      decoder.Finish(decoded);
      ASSERT_EQ(decoded, utf8) << std::hex << "U+" << code;
    }
    // One-byte characters have no proper prefix and skip this loop. The a in front shows that the
    // tail stops at the lead byte: for U+1F0CF cut to two bytes, the text is a F0 9F and the tail
    // is 2.
    for (std::size_t length = 1; length < utf8.size(); ++length) {
      const std::string prefix = "a" + utf8.substr(0, length);
      ASSERT_FALSE(IsUtf8(prefix)) << std::hex << "U+" << code;
      ASSERT_EQ(IncompleteUtf8Tail(prefix), length) << std::hex << "U+" << code;
    }
  }
}

}  // namespace
