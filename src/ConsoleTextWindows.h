#ifndef QUORVANE_CONSOLETEXTWINDOWS_H_
#define QUORVANE_CONSOLETEXTWINDOWS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Unicode.h"

// Text conversions for a console that reads and writes UTF-16, while the
// program's text is bytes: card names as a deck file holds them, file names
// as they were typed or piped. Nothing here calls the platform, so it builds
// and is tested everywhere; the UTF-8 rules it reads bytes by are Unicode.h's.

// A console read that begins with this character, Ctrl-Z, is the end of
// input, as a console's ReadFile has it; the manual states the key.
constexpr char16_t kConsoleEndOfInput = u'\x1A';

// Turns bytes written for the console into UTF-16, a line at a time, so
// that a character split between two writes is joined. Each complete UTF-8
// character (IsUtf8's rules) shows as itself and every other byte through
// decodeAnsi, so that a trace line naming a UTF-8 card and one from an
// older editor's ANSI deck shows both. In a double-byte code page, where a
// byte after a lead byte may be ASCII, a line that is not UTF-8 goes through
// decodeAnsi in runs (see DecodeDoubleByte). A flush in mid-line shows what was
// written so far: the program flushes there only after its ASCII prompts.
class ConsoleLineDecoder {
 public:
  // ansiIsDoubleByte tells whether a character of the code page that
  // decodeAnsi reads can take two bytes.
  ConsoleLineDecoder(CodePageDecode decodeAnsi, bool ansiIsDoubleByte);

  // Takes bytes; returns the text of every line they complete, each with its
  // line feed.
  std::u16string Write(std::string_view bytes);

  // Returns the text of the line begun and not yet shown.
  std::u16string Flush();

 private:
  // Returns the text of bytes, a line or the start of one.
  std::u16string Decode(std::string_view bytes) const;
  // Returns the text of bytes that are not UTF-8, in a double-byte ANSI
  // code page.
  std::u16string DecodeDoubleByte(std::string_view bytes) const;

  CodePageDecode decodeAnsi_;
  bool ansiIsDoubleByte_;
  std::string pending_;  // The unfinished line, not yet shown.
};

// Returns text cut into pieces for a console's write calls, each at most
// maxUnits units, a surrogate pair never split: large writes can fail, as a
// console shares a small buffer with the program. Each line feed gets the
// carriage return that text mode writes, as a console in some modes moves
// down without returning on a bare line feed. U+FEFF is left out, as a
// console draws it as a box; a deck saved as UTF-8 "with BOM" holds one
// before its first card.
// REQUIRES: maxUnits >= 2.
std::vector<std::u16string> ConsoleWrites(std::u16string_view text,
                                          std::size_t maxUnits);

// Turns UTF-16 read from a console, in pieces as it arrives, into UTF-8, with
// each CR-LF made LF, as a text-mode read makes it. A surrogate pair or a
// CR-LF split between two pieces is joined; a lone surrogate becomes U+FFFD.
class ConsoleInputEncoder {
 public:
  // Returns the UTF-8 of units, but for a final high surrogate or carriage
  // return, which waits for the next piece.
  std::string Encode(std::u16string_view units);

 private:
  char16_t pending_ = 0;  // A held high surrogate or carriage return, or 0.
};

// Reads a console, a read at a time, as UTF-8 through a ConsoleInputEncoder.
// A read that gives no text and no error is no end of input: Ctrl-C and
// Ctrl-Break end one with nothing where the program ignores them, as under
// "start /b" (else the control handler ends the process), and a held CR or half
// of a pair waits for the next read. A read that fails, or that begins with
// kConsoleEndOfInput, ends the input for good.
class ConsoleReader {
 public:
  // Reads up to size units into units, as ReadConsoleW does; returns how
  // many arrived, or a negative number when the read failed.
  using ReadUnits =
      std::function<std::ptrdiff_t(char16_t* units, std::size_t size)>;

  explicit ConsoleReader(ReadUnits read);

  // Returns the text of the next reads, up to the first that gives any, or
  // an empty text once the input has ended.
  std::string Read();

  // Returns true once the input has ended.
  bool Ended() const { return ended_; }

 private:
  static constexpr std::size_t kReadUnits = 4096;

  ReadUnits read_;
  bool ended_ = false;
  ConsoleInputEncoder encoder_;
  std::u16string units_ = std::u16string(kReadUnits, u'\0');
};

#endif  // QUORVANE_CONSOLETEXTWINDOWS_H_
