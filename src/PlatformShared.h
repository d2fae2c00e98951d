#ifndef QUORVANE_PLATFORMSHARED_H_
#define QUORVANE_PLATFORMSHARED_H_

#include <cerrno>
#include <streambuf>
#include <string>

// What the platform units have in common, kept once so that the two cannot
// drift apart. Only they include this; the rest of the program has
// Platform.h.

// Keep the reasons that OutputError() and InputError() return.
void SetOutputError(std::string reason);
void SetInputError(std::string reason);

// The reason for a write that took no bytes and reported no error.
constexpr const char* kNothingWritten = "Nothing was written";

// Returns what call returns once a signal did not interrupt it: a C call that
// fails with EINTR is made again.
template <typename Call>
auto RetryInterrupted(const Call& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Puts input and output behind std::cin and std::cout while it lives; a null
// buffer leaves its stream's own in place. Held in a static object, it
// outlives main and hands the streams their own buffers back at exit, before
// the streams' last flush, which then finds buffers that still exist.
class StreamSwap {
 public:
  StreamSwap(std::streambuf* input, std::streambuf* output);
  StreamSwap(const StreamSwap&) = delete;
  StreamSwap& operator=(const StreamSwap&) = delete;
  // Flushes std::cout into the buffer it was given, then restores both.
  ~StreamSwap();

 private:
  std::streambuf* originalInput_ = nullptr;
  std::streambuf* originalOutput_ = nullptr;
};

#endif  // QUORVANE_PLATFORMSHARED_H_
