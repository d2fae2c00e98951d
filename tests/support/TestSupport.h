#ifndef QUORVANE_TESTS_TESTSUPPORT_H_
#define QUORVANE_TESTS_TESTSUPPORT_H_

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "Card.h"

// Helpers shared by the tests, the benchmarks and the fuzz targets.

using CardMaker = std::function<Card*(const std::string& name)>;

// Returns a new plain card named name.
Card* NewCard(const std::string& name);

// Links a card made by make for each name, in order, and returns the first;
// the caller owns the chain.
Card* Chain(const std::vector<std::string>& names,
            const CardMaker& make = NewCard);

// Returns the names of the chain from first, in chain order.
std::vector<std::string> Names(const Card* first);

// Returns "Card 1" to "Card n".
std::vector<std::string> NumberedNames(int n);

// Returns every byte value from first to last, in order.
std::string ByteRange(int first, int last);

// Returns bytes read as Latin-1: a stand-in for an ANSI code page, so that a
// test sees which way a line went (UTF-8 "\xC3\xB6" is o-umlaut, here two
// letters).
std::u16string Latin1(std::string_view bytes);

// Returns units as the bytes of a file saved as UTF-16 in the byte order
// given, with no byte order mark: "A" is "A\0" little-endian.
std::string Utf16Bytes(std::u16string_view units, bool bigEndian);

// Returns the UTF-8 of bytes read as UTF-16 in the byte order given, worked
// out apart from Unicode.h, from the two standards' own tables: a surrogate
// that is not half of a pair, and an odd last byte, each as U+FFFD. The
// model that the tests and the fuzz target hold the deck's decoder to.
std::string Utf16ToUtf8Model(std::string_view bytes, bool bigEndian);

// Returns a deck's bytes as Windows saves "Unicode" (little-endian) and
// "UTF-16 BE" text: the byte order mark, then the text's units.
std::string Utf16LeDeck(std::u16string_view units);
std::string Utf16BeDeck(std::u16string_view units);

// Returns true for a lead byte of code page 932 (Shift-JIS), a double-byte
// code page in which the bytes 0xA1 to 0xDF are characters of their own.
bool IsLeadByteIn932(unsigned char byte);

// Returns a long card in Shift-JIS, 21 characters of two bytes: 炎の竜と氷の
// 狼の長い名前のカードです十字軍. Its 39th byte is the lead byte of 字.
std::string LongShiftJisCard();
// Returns the same card in UTF-8, 63 bytes: byte 39 ends a character.
std::string LongUtf8Card();

// An output stream that takes everything and keeps nothing. Unlike a stream
// without a buffer it never fails, and a failed stream stops the reader and
// the shuffle.
class DiscardStream : public std::ostream {
 public:
  DiscardStream() : std::ostream(&buffer_) {}

 private:
  class Buffer : public std::streambuf {
   protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
  };
  Buffer buffer_;
};

#endif  // QUORVANE_TESTS_TESTSUPPORT_H_
