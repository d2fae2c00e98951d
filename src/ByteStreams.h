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

// An input stream buffer over a byte source, handing on each read as it
// arrives. The end of the input or an error ends it for good.
class SourceBuffer : public std::streambuf {
 public:
  explicit SourceBuffer(ByteSource source);
  // The get area points into buffer_.
  SourceBuffer(const SourceBuffer&) = delete;
  SourceBuffer& operator=(const SourceBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  // The most one read asks of the source.
  static constexpr std::size_t kReadSize = 4096;

  ByteSource source_;
  std::vector<char> buffer_ = std::vector<char>(kReadSize);
  bool ended_ = false;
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
