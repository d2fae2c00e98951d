#ifndef QUORVANE_UNICODE_H_
#define QUORVANE_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode rules of the whole program: UTF-8 and UTF-16, the byte order
// mark and the surrogates. The deck reader reads a deck saved as UTF-16 as
// its UTF-8 and cuts a card name before a character it would split, on every
// platform, and the Windows console and name lookup read text as UTF-8 where
// it is. Text is bytes; only what these rules call well-formed UTF-8 is read
// as characters.

// The byte order mark that an editor saving "with BOM" puts first: U+FEFF,
// and its UTF-8.
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What stands for a unit that is no character, as a lone surrogate.
constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char16_t unit) {
  return 0xD800 <= unit && unit < 0xDC00;
}
constexpr bool IsLowSurrogate(char16_t unit) {
  return 0xDC00 <= unit && unit < 0xE000;
}

// Returns the code point that a surrogate pair stands for.
// REQUIRES: IsHighSurrogate(high) && IsLowSurrogate(low).
constexpr char32_t CombineSurrogates(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// The UTF-16 byte order mark as a file saved as UTF-16 begins: U+FEFF
// little-endian, as Windows saves "Unicode", and big-endian.
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

// Returns bytes read in one of the platform's code pages as UTF-16.
using CodePageDecode = std::u16string (*)(std::string_view bytes);

// Returns true when byte starts a two-byte character in a code page; the
// deck reader's cut keeps such characters whole.
using LeadByteTest = bool (*)(unsigned char byte);

// Returns true when text is well-formed UTF-8: no overlong forms, surrogates
// or code points above U+10FFFF. The empty text is UTF-8.
bool IsUtf8(std::string_view text);

// Returns the length of the UTF-8 character that starts at text[at], or 0
// when the bytes there are not one complete, well-formed character.
// REQUIRES: at < text.size().
std::size_t CharacterAt(std::string_view text, std::size_t at);

// Returns how many bytes at the end of text begin a UTF-8 sequence without
// completing it (0 to 3), counting only bytes that could still complete it.
std::size_t IncompleteUtf8Tail(std::string_view text);

// Returns how many bytes of head to keep when a text that goes on with next
// is cut after head: all of them, unless head ends inside a UTF-8 character
// that next completes and the bytes before that character are UTF-8; then
// only those bytes, so that the cut splits no character. Only next's first
// 3 bytes are looked at.
std::size_t CutBeforeSplitCharacter(std::string_view head,
                                    std::string_view next);

// Returns how many bytes of head to keep, cut so that no character of a
// double-byte code page is split: head read from its start, a lead byte and
// the byte after it are one character, so a lead byte that would end head
// goes. Bytes that isLeadByte calls no lead are characters of their own.
std::size_t CutBeforeSplitDoubleByte(std::string_view head,
                                     LeadByteTest isLeadByte);

// Turns UTF-16 bytes, in pieces as they arrive, into UTF-8. A unit or a
// surrogate pair split between pieces is joined; a lone surrogate, and an odd
// byte that ends the input, becomes U+FFFD.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

  // Appends the UTF-8 of bytes to text, but for a last odd byte or high
  // surrogate, which waits for the next piece.
  void Decode(std::string_view bytes, std::string& text);

  // Appends what waits, as U+FFFD: the input has ended.
  void Finish(std::string& text);

 private:
  void Take(char16_t unit, std::string& text);

  bool bigEndian_;
  bool holdsByte_ = false;
  unsigned char heldByte_ = 0;  // The first byte of a unit, if holdsByte_.
  char16_t highSurrogate_ = 0;  // One waiting for its low surrogate, or 0.
};

// Returns text as UTF-16.
// REQUIRES: IsUtf8(text).
std::u16string Utf8ToUtf16(std::string_view text);

// Appends code, a Unicode scalar value, to text as UTF-8.
void AppendUtf8(std::string& text, char32_t code);

// Appends code, a Unicode scalar value, to units as UTF-16.
void AppendUtf16(std::u16string& units, char32_t code);

#endif  // QUORVANE_UNICODE_H_
