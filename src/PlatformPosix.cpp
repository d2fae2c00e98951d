#include "Platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <thread>

#include "ByteStreams.h"

namespace {

std::string outputError;  // Set by the write that failed.

// Returns what io, a read or write of fd, returns once it has done some or
// failed for good. A descriptor left non-blocking by whoever opened it says
// "not now" instead of waiting: then this waits until fd is ready for events.
template <typename Io>
ssize_t Waiting(int fd, short events, const Io& io) {
  for (;;) {
    const ssize_t done = io();
    if (done >= 0) return done;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, events, 0};
      while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
      }
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

std::ptrdiff_t ReadWaiting(int fd, char* buffer, std::size_t size) {
  return Waiting(fd, POLLIN, [&] { return read(fd, buffer, size); });
}

std::ptrdiff_t WriteStandardOutput(const char* bytes, std::size_t size) {
  const ssize_t written = Waiting(STDOUT_FILENO, POLLOUT, [&] {
    return write(STDOUT_FILENO, bytes, size);
  });
  if (written < 0) outputError = std::strerror(errno);
  return written;
}

// The buffers of the run. They outlive main and hand the streams their own
// buffers back at exit, before the streams' last flush.
class StandardStreams {
 public:
  StandardStreams() {
    originalInput_ = std::cin.rdbuf(&input_);
    originalOutput_ = std::cout.rdbuf(&output_);
  }
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;
  ~StandardStreams() {
    std::cout.flush();
    std::cout.rdbuf(originalOutput_);
    std::cin.rdbuf(originalInput_);
  }

 private:
  SourceBuffer input_{[](char* buffer, std::size_t size) {
    return ReadWaiting(STDIN_FILENO, buffer, size);
  }};
  SinkBuffer output_{WriteStandardOutput};
  std::streambuf* originalInput_ = nullptr;
  std::streambuf* originalOutput_ = nullptr;
};

// Returns true when fd is the regular file that standard output writes.
bool IsStandardOutput(int fd) {
  struct stat deck {};
  struct stat output {};
  return fstat(fd, &deck) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         S_ISREG(deck.st_mode) && deck.st_dev == output.st_dev &&
         deck.st_ino == output.st_ino;
}

}  // namespace

void SetUpStandardStreams() { static StandardStreams streams; }

std::string OutputError() { return outputError; }

void HoldWindowForReading() {}

void SleepFor(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

DeckFile::DeckFile(const std::string& fileName)
    : fd_(open(fileName.c_str(), O_RDONLY | O_CLOEXEC)) {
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
