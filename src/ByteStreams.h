#ifndef QUORVANE_BYTESTREAMS_H_
#define QUORVANE_BYTESTREAMS_H_

#include <cstddef>
#include <functional>
#include <streambuf>
#include <vector>

// Reads up to size bytes into buffer, as POSIX read() does: returns how many
// arrived (waiting only until some have), 0 at the end of the input, or a
// negative number on a read error.
using ByteSource =
    std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// Writes up to size bytes, as POSIX write() does: returns how many were
// written (waiting until some can be), or a negative number when the output
// has failed.
using ByteSink =
    std::function<std::ptrdiff_t(const char* bytes, std::size_t size)>;

// Reads a byte source into a buffer of its own, one read at a time, so that
// whatever has arrived is handed on at once. The end of the input or a read
// error ends it for good, and it asks the source no more.
class SourceReader {
 public:
  SourceReader(ByteSource source, std::size_t bufferSize);
  // Data() points into buffer_.
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // Asks the source once and returns how many bytes arrived at Data(), which
  // hold them until the next call; 0 once the input has ended or failed.
  std::size_t Refill();
  char* Data() { return buffer_.data(); }

  // Returns true when the input ended by a read error, not at its end.
  bool Failed() const { return state_ == State::kFailed; }

 private:
  enum class State { kOpen, kEnded, kFailed };

  ByteSource source_;
  std::vector<char> buffer_;
  State state_ = State::kOpen;
};

// An input stream buffer over a byte source, handing on each read as it
// arrives. The end of the input or an error ends it for good.
class SourceBuffer : public std::streambuf {
 public:
  explicit SourceBuffer(ByteSource source);

 protected:
  int_type underflow() override;

 private:
  // The most one read asks of the source.
  static constexpr std::size_t kReadSize = 4096;

  SourceReader reader_;
};

// An output stream buffer over a byte sink. It holds what is written until a
// flush or until it is full, then writes it all, so that a line flushed at
// once is one write where the sink takes it whole. Once the sink fails, every
// later write and flush fails and nothing more reaches the sink.
class SinkBuffer : public std::streambuf {
 public:
  explicit SinkBuffer(ByteSink sink);
  SinkBuffer(const SinkBuffer&) = delete;  // The put area points into buffer_.
  SinkBuffer& operator=(const SinkBuffer&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  // Writes what the buffer holds. Returns false once the sink has failed.
  bool Drain();

  // The most held before a write; far more than any line the program writes,
  // so that a flushed line is one write.
  static constexpr std::size_t kHoldSize = 4096;

  ByteSink sink_;
  std::vector<char> buffer_ = std::vector<char>(kHoldSize);
  bool failed_ = false;
};

#endif  // QUORVANE_BYTESTREAMS_H_
