/*
 * Moves the given name into the card; destruction leaves next untouched.
 */
#include "Card.h"

#include <utility>

Card::Card(std::string cardName) : name(std::move(cardName)) {}

Card::~Card() = default;
