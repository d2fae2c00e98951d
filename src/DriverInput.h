#ifndef QUORVANE_DRIVERINPUT_H_
#define QUORVANE_DRIVERINPUT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "ByteStreams.h"
#include "Unicode.h"

// What the driver reads from standard input: the two deck file names, then
// lines until the quit line.

// The most of a file name that is held: a longer word is read through and is
// no deck, so that endless input cannot fill memory. Linux refuses paths of
// this length itself; Windows opens longer ones, so the bound is ours.
constexpr std::size_t kFileNameLimit = 4096;

// Reads one white-space-delimited word from in into word, as operator>>
// does: leading white space is skipped and the white space after the word
// stays unread. At the start of the input (atInputStart), a UTF-8 byte order
// mark is first passed over: an editor saves a names file "with BOM", and the
// mark is no part of the first name. Where quotesEnclose (Windows, whose file
// names hold no double quote), a name that begins with a double quote is the
// text up to the next one on its line, spaces included, and the closing
// quote is read too; with no closing quote on the line, the name is the word
// as without quotesEnclose and the rest of its line is read with it. Returns
// false when the name is longer than kFileNameLimit; it is then read to its
// end without being held, and word is left empty.
bool ReadFileName(std::streambuf& in, std::string& word, bool atInputStart,
                  bool quotesEnclose);

// Reads lines from in until one is exactly "q", or "q" and a carriage
// return, holding only the first bytes of each, so that no line can fill
// memory. The end of input ends the wait too, since no "q" can follow it.
void WaitForQuit(std::streambuf& in);

// Standard input as the driver reads it, from the platform's byte source.
// Input that begins with the UTF-16 byte order mark, FF FE or FE FF, as a
// names file saved as UTF-16 does, is handed on as the UTF-8 of its text
// without the mark, each unit that is no character (a lone surrogate, an odd
// last byte) as U+FFFD; any other input byte for byte.
class InputDecoder {
 public:
  // Called once the mark has been read and before anything after it is:
  // a platform whose reads change bytes (Windows' text mode) then reads them
  // unchanged. May be empty.
  using MarkFound = std::function<void()>;

  InputDecoder(ByteSource source, MarkFound markFound);

  // Reads as a ByteSource does; the source's end or read error is for good,
  // and the source is not asked again. Until the first bytes have told
  // whether the mark is there, it is asked for no more than the mark's two.
  std::ptrdiff_t Read(char* buffer, std::size_t size);

 private:
  // Returns how many bytes of the text to hand on went into buffer.
  std::size_t HandOn(char* buffer, std::size_t size);
  // Reads the source until the first bytes tell the encoding, or it ends or
  // fails.
  void ReadStart();

  // The most asked of the source at once in UTF-16.
  static constexpr std::size_t kReadSize = 4096;

  ByteSource source_;
  MarkFound markFound_;
  bool startRead_ = false;             // The first bytes have told.
  std::optional<Utf16Decoder> utf16_;  // Input that began with the mark.
  std::vector<char> units_;            // Its bytes, as read.
  std::string text_;                   // Read, not yet handed on.
  std::size_t handedOn_ = 0;           // Of text_.
  bool ended_ = false;                 // The source has ended.
  std::ptrdiff_t failure_ = 0;         // A failed read's result, for good.
};

#endif  // QUORVANE_DRIVERINPUT_H_
