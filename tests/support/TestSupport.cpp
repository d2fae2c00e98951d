#include "TestSupport.h"

Card* NewCard(const std::string& name) { return new Card(name); }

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
  for (int value = first; value <= last; ++value) {
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::u16string Latin1(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) {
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
