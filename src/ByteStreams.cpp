/*
 * Adapts read and write callbacks to std::streambuf. Input passes from the source into
 * SourceReader's buffer, which underflow exposes as the get area without another copy. Output
 * gathers in the put area until overflow or sync drains it to the sink.
 */
#include "ByteStreams.h"

#include <utility>

SourceReader::SourceReader(ByteSource source, std::size_t bufferSize)
    : source_(std::move(source)), buffer_(bufferSize) {}

std::size_t SourceReader::Refill() {
  if (state_ != State::kOpen) return 0;
  const std::ptrdiff_t got = source_(buffer_.data(), buffer_.size());
  if (got <= 0) {
    state_ = got == 0 ? State::kEnded : State::kFailed;
    return 0;
  }
  return static_cast<std::size_t>(got);
}

SourceBuffer::SourceBuffer(ByteSource source)
    : reader_(std::move(source), kReadSize) {}

SourceBuffer::int_type SourceBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::size_t got = reader_.Refill();
  if (got == 0) return traits_type::eof();
  setg(reader_.Data(), reader_.Data(), reader_.Data() + got);
  return traits_type::to_int_type(*gptr());
}

SinkBuffer::SinkBuffer(ByteSink sink) : sink_(std::move(sink)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

SinkBuffer::int_type SinkBuffer::overflow(int_type ch) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  // Drain has emptied the put area, so sputc stores ch without calling overflow again.
  return sputc(traits_type::to_char_type(ch));
}

int SinkBuffer::sync() { return Drain() ? 0 : -1; }

bool SinkBuffer::Drain() {
  const char* next = pbase();
  while (!failed_ && next < pptr()) {
    const std::ptrdiff_t written =
        sink_(next, static_cast<std::size_t>(pptr() - next));
    // Zero counts as failure too, or a sink that takes nothing would keep the loop going.
    if (written <= 0) {
      failed_ = true;
    } else {
      // The sink may take only part: with 10 bytes held and 4 written, the next call offers the
      // other 6.
      next += written;
    }
  }
  // After a failure the rest is dropped: nothing can show it any more.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}
