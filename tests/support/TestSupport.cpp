/*
 * Makes test input and expected results: linked chains of cards, lists of names, and text as raw
 * bytes in several encodings. A chain is built from names and can be read back into names, so a
 * test can compare plain vectors. The UTF-16 deck makers put a byte order mark before the bytes
 * that the shared encoder lays out, while the UTF-8 model works the other way by plain arithmetic.
 * No state is kept between calls.
 */
#include "TestSupport.h"

#include <cstddef>

Card* NewCard(const std::string& name) { return new Card(name); }

// Runs from the last name to the first, so each new card goes in front and the head carries the
// first name. An empty list gives null. The caller gets the cards to own.
Card* Chain(const std::vector<std::string>& names, const CardMaker& make) {
  Card* head = nullptr;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    Card* card = make(*name);
    card->next = head;
    head = card;
  }
  return head;
}

std::vector<std::string> Names(const Card* first) {
  std::vector<std::string> names;
  for (const Card* card = first; card != nullptr; card = card->next) {
    names.push_back(card->name);
  }
  return names;
}

std::vector<std::string> NumberedNames(int n) {
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) names.push_back("Card " + std::to_string(i));
  return names;
}

std::string ByteRange(int first, int last) {
  std::string bytes;
  // The int counter lets last be 255, where an unsigned char would wrap and never end the loop.
  for (int value = first; value <= last; ++value) {
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::u16string Latin1(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) {
    // Without the step through unsigned char, a signed 0xE9 would widen to 0xFFE9, not 0x00E9.
    units += static_cast<char16_t>(static_cast<unsigned char>(byte));
  }
  return units;
}

std::string Utf16Bytes(std::u16string_view units, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : units) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::string Utf16ToUtf8Model(std::string_view bytes, bool bigEndian) {
  std::vector<unsigned> units;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const unsigned first = static_cast<unsigned char>(bytes[at]);
    const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
    units.push_back(bigEndian ? first * 256 + second : second * 256 + first);
  }
  // A unit's top six bits tell a surrogate: 110110 leads a pair, 110111
  // ends one.
  const auto half = [](unsigned unit) { return unit / 1024; };
  std::vector<unsigned long> codes;
  for (std::size_t at = 0; at < units.size(); ++at) {
    const unsigned unit = units[at];
    if (half(unit) == 0x36 && at + 1 < units.size() &&
        half(units[at + 1]) == 0x37) {
      // For example 0xD83D 0xDE00 gives 0x10000 + 61 * 1024 + 512 = 0x1F600.
      codes.push_back(0x10000 + (unit % 1024) * 1024UL + units[at + 1] % 1024);
      ++at;
    } else if (half(unit) == 0x36 || half(unit) == 0x37) {
      // Only the unpaired half is used up, so the unit after it is still judged by itself.
      codes.push_back(0xFFFD);
    } else {
      codes.push_back(unit);
    }
  }
  // The pairing loop above leaves out an odd last byte, which counts here as one bad character.
  if (bytes.size() % 2 != 0) codes.push_back(0xFFFD);
  // UTF-8's table: the bytes a code point takes, and the marks of its first.
  std::string text;
  for (unsigned long code : codes) {
    const std::size_t length = code < 0x80      ? 1
                               : code < 0x800   ? 2
                               : code < 0x10000 ? 3
                                                : 4;
    const unsigned kFirstMarks[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    std::string character(length, '\0');
    // Fills from the back, six bits a byte, leaving the top bits for the first: 0x20AC becomes E2
    // 82 AC.
    for (std::size_t at = length - 1; at > 0; --at) {
      character[at] = static_cast<char>(0x80 | (code % 64));
      code /= 64;
    }
    character[0] = static_cast<char>(kFirstMarks[length] | code);
    text += character;
  }
  return text;
}

std::string Utf16LeDeck(std::u16string_view units) {
  return "\xFF\xFE" + Utf16Bytes(units, false);
}

std::string Utf16BeDeck(std::u16string_view units) {
  return "\xFE\xFF" + Utf16Bytes(units, true);
}

bool IsLeadByteIn932(unsigned char byte) {
  return (0x81 <= byte && byte <= 0x9F) || (0xE0 <= byte && byte <= 0xFC);
}

std::string LongShiftJisCard() {
  return "\x89\x8A\x82\xCC\x97\xB3\x82\xC6\x95\x58\x82\xCC\x98\x54\x82\xCC"
         "\x92\xB7\x82\xA2\x96\xBC\x91\x4F\x82\xCC\x83\x4A\x81\x5B\x83\x68"
         "\x82\xC5\x82\xB7\x8F\x5C\x8E\x9A\x8C\x52";
}

std::string LongUtf8Card() {
  return "\xE7\x82\x8E\xE3\x81\xAE\xE7\xAB\x9C\xE3\x81\xA8\xE6\xB0\xB7\xE3"
         "\x81\xAE\xE7\x8B\xBC\xE3\x81\xAE\xE9\x95\xB7\xE3\x81\x84\xE5\x90"
         "\x8D\xE5\x89\x8D\xE3\x81\xAE\xE3\x82\xAB\xE3\x83\xBC\xE3\x83\x89"
         "\xE3\x81\xA7\xE3\x81\x99\xE5\x8D\x81\xE5\xAD\x97\xE8\xBB\x8D";
}
