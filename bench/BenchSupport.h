#ifndef QUORVANE_BENCH_BENCHSUPPORT_H_
#define QUORVANE_BENCH_BENCHSUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

#include "TempDir.h"

// Drops every byte but still takes each one through the stream, so the
// formatting and the per-line flush are measured. An ostream without a buffer
// would set badbit and skip that work. Counts what it drops, which shows the
// work was done.
class DiscardBuf : public std::streambuf {
 public:
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      ++bytes;
      if (traits_type::to_char_type(c) == '\n') ++lines;
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += static_cast<std::uint64_t>(count);
    return count;
  }
};

// Invented card names of 8 to 30 bytes, some past std::string's inline
// buffer. The same index always gives the same name.
inline std::string CardName(std::uint64_t index) {
  static const char* const kFirst[] = {"Tide",  "Ember", "Moss",   "Ash",
                                       "Gale",  "Brine", "Cinder", "Thorn",
                                       "Frost", "Dusk",  "Quill",  "Marrow"};
  static const char* const kSecond[] = {
      "Golem",  "Wisp",       "Drake",    "Veil",        "Sprite",
      "Warden", "Lanternfly", "Colossus", "Hollowmaker", "Tusk"};
  std::string name = kFirst[index % 12];
  name += ' ';
  name += kSecond[(index / 12) % 10];
  if (index % 7 == 0) name += " of the Deep";
  return name;
}

// Writes a deck of lines names, each ended by a line feed, as name in dir
// and returns its path. A lineLength other than 0 cuts or pads every name to
// that many bytes.
inline std::string WriteDeck(const TempDir& dir, const std::string& name,
                             std::uint64_t lines, std::size_t lineLength = 0) {
  std::string text;
  for (std::uint64_t i = 0; i < lines; ++i) {
    std::string line = CardName(i);
    if (lineLength != 0) line.resize(lineLength, '~');
    text += line;
    text += '\n';
  }
  return dir.Write(name, text);
}

#endif  // QUORVANE_BENCH_BENCHSUPPORT_H_
