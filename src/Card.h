#ifndef QUORVANE_CARD_H_
#define QUORVANE_CARD_H_

#include <string>

// One card of a deck and one node of a singly linked chain. A card never
// owns its next: the list that holds the chain releases every card.
class Card {
 public:
  explicit Card(std::string cardName);
  Card(const Card&) = delete;  // A card is moved by relinking, never copied.
  Card& operator=(const Card&) = delete;
  virtual ~Card();

  std::string name;  // Bytes exactly as read; may be empty.
  Card* next = nullptr;
};

#endif  // QUORVANE_CARD_H_
