/*
 * Bridges iostreams to read and write callbacks; a flag on each side, once set, stops further
 * calls to its callback.
 */
#include "ByteStreams.h"

#include <utility>

SourceBuffer::SourceBuffer(ByteSource source) : source_(std::move(source)) {}

SourceBuffer::int_type SourceBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (ended_) return traits_type::eof();
  const std::ptrdiff_t got = source_(buffer_.data(), buffer_.size());
  if (got <= 0) {
    ended_ = true;
    return traits_type::eof();
  }
  // A short read of 5 bytes exposes just those 5, not the whole buffer.
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(buffer_.front());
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
    // Zero counts as failure too, since retrying a sink that takes nothing could loop forever.
    if (written <= 0) {
      failed_ = true;
    } else {
      next += written;
    }
  }
  // After a failure the rest is dropped: nothing can show it any more.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}
