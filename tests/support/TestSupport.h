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
