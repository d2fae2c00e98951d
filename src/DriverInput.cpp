#include "DriverInput.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Unicode.h"

namespace {

using Traits = std::streambuf::traits_type;

bool IsSpace(Traits::int_type c) {
  return std::isspace(static_cast<unsigned char>(Traits::to_char_type(c))) != 0;
}

bool Is(Traits::int_type c, char byte) {
  return Traits::eq_int_type(c, Traits::to_int_type(byte));
}

bool IsEnd(Traits::int_type c) { return Traits::eq_int_type(c, Traits::eof()); }

// Reads the name that the double quote at in's next byte begins, as
// ReadFileName says. Without a closing quote the name holds the quote, and
// so names no Windows file: the run ends there, and the rest of the line,
// which held no closing quote, has been read in looking for one.
bool ReadQuotedName(std::streambuf& in, std::string& word) {
  std::string quoted;  // The text after the opening quote, as far as held.
  std::size_t length = 0;
  std::size_t wordLength = 0;  // Of the word that white space would end.
  bool spaceSeen = false;
  Traits::int_type c = in.snextc();
  for (; !IsEnd(c) && !Is(c, '\n') && !Is(c, '"'); c = in.snextc()) {
    if (!spaceSeen && IsSpace(c)) {
      spaceSeen = true;
      wordLength = length;
    }
    if (quoted.size() < kFileNameLimit) quoted += Traits::to_char_type(c);
    ++length;
  }
  if (!spaceSeen) wordLength = length;
  word.clear();
  if (Is(c, '"')) {
    in.sbumpc();
    if (length > kFileNameLimit) return false;
    word = std::move(quoted);
    return true;
  }
  // The opening quote is the word's first byte.
  if (wordLength + 1 > kFileNameLimit) return false;
  word = '"' + quoted.substr(0, wordLength);
  return true;
}

}  // namespace

bool ReadFileName(std::streambuf& in, std::string& word, bool atInputStart,
                  bool quotesEnclose) {
  word.clear();
  Traits::int_type c = in.sgetc();
  if (atInputStart) {
    std::size_t matched = 0;
    while (matched < kUtf8ByteOrderMark.size() &&
           Is(c, kUtf8ByteOrderMark[matched])) {
      ++matched;
      c = in.snextc();
    }
    // Bytes that began no whole mark begin the name.
    if (matched < kUtf8ByteOrderMark.size()) {
      word = kUtf8ByteOrderMark.substr(0, matched);
    }
  }
  while (word.empty() && !IsEnd(c) && IsSpace(c)) c = in.snextc();
  if (quotesEnclose && word.empty() && Is(c, '"')) {
    return ReadQuotedName(in, word);
  }
  bool fits = true;
  while (!IsEnd(c) && !IsSpace(c)) {
    if (word.size() < kFileNameLimit) {
      word += Traits::to_char_type(c);
    } else {
      fits = false;
    }
    c = in.snextc();
  }
  if (!fits) word.clear();
  return fits;
}

void WaitForQuit(std::streambuf& in) {
  // Enough to tell "q" and "q\r" from every longer line.
  constexpr std::size_t kHeld = 3;
  std::string line;
  do {
    line.clear();
    std::size_t length = 0;
    Traits::int_type c = in.sbumpc();
    if (IsEnd(c)) return;
    for (; !IsEnd(c) && !Is(c, '\n'); c = in.sbumpc()) {
      if (++length <= kHeld) line += Traits::to_char_type(c);
    }
    // "q" ended by a carriage return quits on every platform.
    if (length == line.size() && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
  } while (line != "q");
}

InputDecoder::InputDecoder(ByteSource source, MarkFound markFound)
    : source_(std::move(source)), markFound_(std::move(markFound)) {}

std::ptrdiff_t InputDecoder::Read(char* buffer, std::size_t size) {
  if (!startRead_) ReadStart();
  for (;;) {
    if (handedOn_ < text_.size()) {
      return static_cast<std::ptrdiff_t>(HandOn(buffer, size));
    }
    if (failure_ != 0) return failure_;
    if (ended_) return 0;
    if (!utf16_) {
      const std::ptrdiff_t got = source_(buffer, size);
      if (got < 0) failure_ = got;
      if (got == 0) ended_ = true;
      return got;
    }
    text_.clear();
    handedOn_ = 0;
    const std::ptrdiff_t got = source_(units_.data(), units_.size());
    if (got < 0) {
      failure_ = got;
    } else if (got == 0) {
      ended_ = true;
      utf16_->Finish(text_);
    } else {
      utf16_->Decode({units_.data(), static_cast<std::size_t>(got)}, text_);
    }
  }
}

std::size_t InputDecoder::HandOn(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, text_.size() - handedOn_);
  std::copy_n(text_.data() + handedOn_, count, buffer);
  handedOn_ += count;
  return count;
}

void InputDecoder::ReadStart() {
  startRead_ = true;
  constexpr std::size_t kMarkSize = kUtf16LittleEndianMark.size();
  char bytes[kMarkSize];
  while (text_.size() < kMarkSize) {
    const std::ptrdiff_t got = source_(bytes, kMarkSize - text_.size());
    if (got < 0) failure_ = got;
    if (got == 0) ended_ = true;
    if (got <= 0) return;
    text_.append(bytes, static_cast<std::size_t>(got));
    // A first byte that begins no mark tells at once.
    if (text_[0] != kUtf16LittleEndianMark[0] &&
        text_[0] != kUtf16BigEndianMark[0]) {
      return;
    }
  }
  if (text_ == kUtf16LittleEndianMark || text_ == kUtf16BigEndianMark) {
    utf16_.emplace(text_ == kUtf16BigEndianMark);
    text_.clear();
    units_.resize(kReadSize);
    if (markFound_) markFound_();
  }
}
