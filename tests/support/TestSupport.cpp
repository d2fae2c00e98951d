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
