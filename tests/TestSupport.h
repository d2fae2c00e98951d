#ifndef QUORVANE_TESTS_TESTSUPPORT_H_
#define QUORVANE_TESTS_TESTSUPPORT_H_

#include <functional>
#include <string>
#include <vector>

#include "Card.h"

// Helpers shared by the tests, the benchmarks and the fuzz targets.

using CardMaker = std::function<Card*(const std::string& name)>;

// Returns a new plain card named name.
Card* NewCard(const std::string& name);

// Links a card made by make for each name, in order, and returns the first;
// the caller owns the chain.
Card* Chain(const std::vector<std::string>& names,
            const CardMaker& make = NewCard);

// Returns the names of the chain from first, in chain order.
std::vector<std::string> Names(const Card* first);

// Returns "Card 1" to "Card n".
std::vector<std::string> NumberedNames(int n);

// Returns every byte value from first to last, in order.
std::string ByteRange(int first, int last);

#endif  // QUORVANE_TESTS_TESTSUPPORT_H_
