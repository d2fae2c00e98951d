#ifndef QUORVANE_PLATFORM_H_
#define QUORVANE_PLATFORM_H_

#include <chrono>
#include <cstddef>
#include <string>

// What the program needs of its platform: the standard streams, deck files,
// the ANSI code page's lead bytes, quoted names, the pause and the console
// window. Each platform has a source unit of its own behind this header.

// Puts the platform's buffers behind std::cin and std::cout for the run.
// Reads and writes wait where a descriptor has been left non-blocking, and
// only the end of input or a read error ends std::cin; InputError() tells
// which. Once a write to standard output fails, std::cout fails for good and
// OutputError() tells why. A console is read and written as its characters
// where the platform's console needs it, and a terminal or console is read
// as typed; other input is read as InputDecoder (DriverInput.h) hands it on,
// a names file saved as UTF-16 as its UTF-8. Call once, first thing in main.
void SetUpStandardStreams();

// Returns why standard output failed, in the system's words ("No space left
// on device"), or an empty text while it has not.
std::string OutputError();

// Returns why a read of standard input failed, in the system's words ("Bad
// file descriptor"), or an empty text while none has; the end of input is no
// failure.
std::string InputError();

// Writes line to standard error in one write, so that a reader that reads
// once, or a log that other programs write too, gets it whole.
void WriteErrorLine(const std::string& line);

// When this program is the only one on a console window that closes as it
// ends, and its input has not ended, writes "Press Enter to close." and
// waits for a line or the end of input. Does nothing anywhere else.
void HoldWindowForReading();

// Blocks the calling thread for duration, on the monotonic clock, however
// often a signal interrupts it; the shuffle's pause.
void SleepFor(std::chrono::milliseconds duration);

// Returns true where a deck name in double quotes is the text between them,
// as ReadFileName (DriverInput.h) reads it: on Windows, whose file names hold
// no quote, and where Explorer's "Copy as path" and a file dropped onto the
// console give a name so. Elsewhere a quote is part of a name.
bool QuotesEncloseNames();

// Returns true when byte starts a two-byte character in the ANSI code page,
// as in 932, 936, 949 and 950; a platform without code pages has none.
bool IsAnsiLeadByte(unsigned char byte);

// A deck file open for reading, closed with this object. Each platform's unit
// defines the whole class.
class DeckFile {
 public:
  // Opens fileName, in any language the platform's file names allow, and
  // where they are UTF-16, in the first encoding that can have written the
  // name in which it opens. A file, pipe or FIFO that is standard output
  // itself is not opened: the program would read its own echo for ever, or
  // wait for ever on a pipe whose writer it is. A terminal and standard
  // input open as any deck does. A directory is no deck either way: Windows
  // refuses to open it; POSIX opens it, and its first Read fails.
  // REQUIRES: fileName holds no NUL.
  explicit DeckFile(const std::string& fileName);
  DeckFile(const DeckFile&) = delete;
  DeckFile& operator=(const DeckFile&) = delete;
  ~DeckFile();

  bool IsOpen() const { return fd_ >= 0; }

  // Reads as a ByteSource does: whatever has arrived, 0 at the end, or a
  // negative number on a read error.
  std::ptrdiff_t Read(char* buffer, std::size_t size) const;

 private:
  int fd_;  // A C runtime descriptor, or -1 when the file did not open.
};

#endif  // QUORVANE_PLATFORM_H_
