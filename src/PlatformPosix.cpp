// The POSIX platform: the standard descriptors behind std::cin and std::cout,
// waited on where another program left them non-blocking and retried where a
// signal interrupts them, decks that are not the program's own output, and a
// pause timed on the monotonic clock. A quote is part of a file name here.

#include "Platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "ByteStreams.h"
#include "DriverInput.h"
#include "PlatformShared.h"

namespace {

// Returns what io, a read or write of fd, returns once it has done some or
// failed for good. A descriptor left non-blocking by whoever opened it says
// "not now" instead of waiting: then this waits until fd is ready for events.
template <typename Io>
ssize_t Waiting(int fd, short events, const Io& io) {
  for (;;) {
    const ssize_t done = RetryInterrupted(io);
    if (done >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return done;
    pollfd ready{fd, events, 0};
    RetryInterrupted([&] { return poll(&ready, 1, -1); });
  }
}

std::ptrdiff_t ReadWaiting(int fd, char* buffer, std::size_t size) {
  return Waiting(fd, POLLIN, [&] { return read(fd, buffer, size); });
}

std::ptrdiff_t ReadStandardInput(char* buffer, std::size_t size) {
  const std::ptrdiff_t got = ReadWaiting(STDIN_FILENO, buffer, size);
  if (got < 0) SetInputError(std::strerror(errno));
  return got;
}

std::ptrdiff_t WriteStandardOutput(const char* bytes, std::size_t size) {
  const ssize_t written = Waiting(STDOUT_FILENO, POLLOUT, [&] {
    return write(STDOUT_FILENO, bytes, size);
  });
  if (written < 0) SetOutputError(std::strerror(errno));
  if (written == 0) SetOutputError(kNothingWritten);
  return written;
}

// Returns standard input as the driver reads it: a terminal as typed, as a
// Windows console is, and anything else through decoder.
ByteSource StandardInput(InputDecoder& decoder) {
  if (isatty(STDIN_FILENO) != 0) return ReadStandardInput;
  return [&decoder](char* buffer, std::size_t size) {
    return decoder.Read(buffer, size);
  };
}

// The buffers of the run, swapped in for the streams' own.
class StandardStreams {
 private:
  InputDecoder decoder_{ReadStandardInput, nullptr};
  SourceBuffer input_{StandardInput(decoder_)};
  SinkBuffer output_{WriteStandardOutput};
  StreamSwap swap_{&input_, &output_};  // Last: undone before the buffers go.
};

}  // namespace

void SetUpStandardStreams() { static StandardStreams streams; }

void WriteErrorLine(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t done = Waiting(STDERR_FILENO, POLLOUT, [&] {
      return write(STDERR_FILENO, line.data() + written, line.size() - written);
    });
    if (done <= 0) return;
    written += static_cast<std::size_t>(done);
  }
}

void HoldWindowForReading() {}

bool QuotesEncloseNames() { return false; }

// Text here is bytes in no code page: every byte is a character's own.
bool IsAnsiLeadByte(unsigned char /*byte*/) { return false; }

// Each sleep after an interruption is timed from the clock, not from what the
// interrupted one had left, so that a stream of signals cannot stretch it.
void SleepFor(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC.
  const Clock::time_point deadline = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < deadline;
       now = Clock::now()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    const timespec rest{static_cast<std::time_t>(left.count() / 1000000000),
                        static_cast<long>(left.count() % 1000000000)};
    nanosleep(&rest, nullptr);
  }
}

namespace {

// Returns true when fd is the regular file, pipe or FIFO that standard output
// writes. A terminal is left out: typed cards are read from it.
bool IsStandardOutput(int fd) {
  struct stat deck {};
  struct stat output {};
  return fstat(fd, &deck) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         (S_ISREG(deck.st_mode) || S_ISFIFO(deck.st_mode)) &&
         deck.st_dev == output.st_dev && deck.st_ino == output.st_ino;
}

}  // namespace

// A FIFO's open waits for its writer, and a signal can interrupt that wait.
DeckFile::DeckFile(const std::string& fileName)
    : fd_(RetryInterrupted(
          [&] { return open(fileName.c_str(), O_RDONLY | O_CLOEXEC); })) {
  if (fd_ >= 0 && IsStandardOutput(fd_)) {
    close(fd_);
    fd_ = -1;
  }
}

DeckFile::~DeckFile() {
  if (fd_ >= 0) close(fd_);
}

std::ptrdiff_t DeckFile::Read(char* buffer, std::size_t size) const {
  return ReadWaiting(fd_, buffer, size);
}
