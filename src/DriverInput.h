#ifndef QUORVANE_DRIVERINPUT_H_
#define QUORVANE_DRIVERINPUT_H_

#include <cstddef>
#include <streambuf>
#include <string>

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
// mark is no part of the first name. Returns false when the word is longer
// than kFileNameLimit; it is then read to its end without being held, and
// word is left empty.
bool ReadFileName(std::streambuf& in, std::string& word, bool atInputStart);

// Reads lines from in until one is exactly "q", or "q" and a carriage
// return, holding only the first bytes of each, so that no line can fill
// memory. The end of input ends the wait too, since no "q" can follow it.
void WaitForQuit(std::streambuf& in);

#endif  // QUORVANE_DRIVERINPUT_H_
