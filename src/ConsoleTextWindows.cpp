#include "ConsoleTextWindows.h"

#include <utility>

#include "Unicode.h"

namespace {

// Bytes below this are characters of their own in every double-byte ANSI
// code page (932, 936, 949 and 950), never a character's second byte.
constexpr unsigned char kFirstTrailByte = 0x40;

bool IsSingleInDoubleByte(char byte) {
  return static_cast<unsigned char>(byte) < kFirstTrailByte;
}

}  // namespace

ConsoleLineDecoder::ConsoleLineDecoder(CodePageDecode decodeAnsi,
                                       bool ansiIsDoubleByte)
    : decodeAnsi_(decodeAnsi), ansiIsDoubleByte_(ansiIsDoubleByte) {}

std::u16string ConsoleLineDecoder::Write(std::string_view bytes) {
  std::u16string text;
  for (std::size_t lineFeed = bytes.find('\n');
       lineFeed != std::string_view::npos; lineFeed = bytes.find('\n')) {
    pending_.append(bytes.substr(0, lineFeed + 1));
    text += Decode(pending_);
    pending_.clear();
    bytes.remove_prefix(lineFeed + 1);
  }
  pending_.append(bytes);
  return text;
}

std::u16string ConsoleLineDecoder::Flush() {
  std::u16string text = Decode(pending_);
  pending_.clear();
  return text;
}

std::u16string ConsoleLineDecoder::Decode(std::string_view bytes) const {
  if (ansiIsDoubleByte_) {
    return IsUtf8(bytes) ? Utf8ToUtf16(bytes) : DecodeDoubleByte(bytes);
  }
  std::u16string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // A run of characters, then a run of other bytes.
    std::size_t end = at;
    while (end < bytes.size()) {
      const std::size_t length = CharacterAt(bytes, end);
      if (length == 0) break;
      end += length;
    }
    text += Utf8ToUtf16(bytes.substr(at, end - at));
    at = end;
    while (end < bytes.size() && CharacterAt(bytes, end) == 0) ++end;
    if (end > at) text += decodeAnsi_(bytes.substr(at, end - at));
    at = end;
  }
  return text;
}

std::u16string ConsoleLineDecoder::DecodeDoubleByte(
    std::string_view bytes) const {
  std::u16string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Each run ends before a byte that no lead byte can take, so that a
    // name cut after a lead byte takes neither the space nor the line feed
    // that follows it. A run starts a name, or the line, where a deck's
    // byte order mark stands.
    if (bytes.substr(at, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      text += kByteOrderMark;
      at += kUtf8ByteOrderMark.size();
    }
    std::size_t end = at;
    while (end < bytes.size() && !IsSingleInDoubleByte(bytes[end])) ++end;
    if (end > at) text += decodeAnsi_(bytes.substr(at, end - at));
    for (; end < bytes.size() && IsSingleInDoubleByte(bytes[end]); ++end) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[end]));
    }
    at = end;
  }
  return text;
}

std::vector<std::u16string> ConsoleWrites(std::u16string_view text,
                                          std::size_t maxUnits) {
  std::vector<std::u16string> pieces(1);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (unit == kByteOrderMark) continue;
    // A line feed takes its carriage return into its piece, a high
    // surrogate its low one.
    const bool pair = IsHighSurrogate(unit) && at + 1 < text.size() &&
                      IsLowSurrogate(text[at + 1]);
    const std::size_t units = unit == u'\n' || pair ? 2 : 1;
    if (pieces.back().size() + units > maxUnits) pieces.emplace_back();
    std::u16string& piece = pieces.back();
    if (unit == u'\n') piece += u'\r';
    piece += unit;
    if (pair) piece += text[++at];
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::string ConsoleInputEncoder::Encode(std::u16string_view units) {
  std::string text;
  for (const char16_t unit : units) {
    const char16_t held = pending_;
    pending_ = 0;
    if (held == u'\r') {
      if (unit != u'\n') text += '\r';
    } else if (held != 0) {
      if (IsLowSurrogate(unit)) {
        AppendUtf8(text, CombineSurrogates(held, unit));
        continue;
      }
      AppendUtf8(text, kReplacementCharacter);
    }
    if (unit == u'\r' || IsHighSurrogate(unit)) {
      pending_ = unit;
    } else {
      AppendUtf8(text,
                 IsLowSurrogate(unit) ? kReplacementCharacter : char32_t{unit});
    }
  }
  return text;
}

ConsoleReader::ConsoleReader(ReadUnits read) : read_(std::move(read)) {}

std::string ConsoleReader::Read() {
  std::string text;
  while (!ended_ && text.empty()) {
    const std::ptrdiff_t got = read_(units_.data(), units_.size());
    if (got < 0 || (got > 0 && units_[0] == kConsoleEndOfInput)) {
      ended_ = true;
    } else {
      text = encoder_.Encode(
          std::u16string_view(units_.data(), static_cast<std::size_t>(got)));
    }
  }
  return text;
}
