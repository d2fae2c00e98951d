#include "DriverInput.h"

#include <cctype>

#include "Unicode.h"

bool ReadFileName(std::streambuf& in, std::string& word, bool atInputStart) {
  using Traits = std::streambuf::traits_type;
  const auto isSpace = [](Traits::int_type c) {
    return std::isspace(static_cast<unsigned char>(Traits::to_char_type(c))) !=
           0;
  };
  word.clear();
  Traits::int_type c = in.sgetc();
  if (atInputStart) {
    std::size_t matched = 0;
    while (matched < kUtf8ByteOrderMark.size() &&
           Traits::eq_int_type(
               c, Traits::to_int_type(kUtf8ByteOrderMark[matched]))) {
      ++matched;
      c = in.snextc();
    }
    // Bytes that began no whole mark begin the name.
    if (matched < kUtf8ByteOrderMark.size()) {
      word = kUtf8ByteOrderMark.substr(0, matched);
    }
  }
  while (word.empty() && !Traits::eq_int_type(c, Traits::eof()) && isSpace(c)) {
    c = in.snextc();
  }
  bool fits = true;
  while (!Traits::eq_int_type(c, Traits::eof()) && !isSpace(c)) {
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
  using Traits = std::streambuf::traits_type;
  // Enough to tell "q" and "q\r" from every longer line.
  constexpr std::size_t kHeld = 3;
  std::string line;
  do {
    line.clear();
    std::size_t length = 0;
    Traits::int_type c = in.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return;
    for (; !Traits::eq_int_type(c, Traits::eof()) &&
           !Traits::eq_int_type(c, Traits::to_int_type('\n'));
         c = in.sbumpc()) {
      if (++length <= kHeld) line += Traits::to_char_type(c);
    }
    // "q" ended by a carriage return quits on every platform.
    if (length == line.size() && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
  } while (line != "q");
}
