#ifndef QUORVANE_TESTS_DOCUMENTS_H_
#define QUORVANE_TESTS_DOCUMENTS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

// The one reader of the texts the checks compare with their homes: the man
// page and CHANGELOG.md, from the source folder. cmake/Documents.cmake is
// the same for the CMake scripts; keep the two in step.

// Returns roff as plain text: comments, request names, font changes and
// quotes dropped, special characters as themselves (a character named by
// its code point, as \[u00C9], in UTF-8) and every line break a space, so
// that a fact reads alike however the page marks it up.
std::string RoffToPlainText(const std::string& roff);

// Returns text with every line break and run of spaces as one space.
std::string Flat(const std::string& text);

// Returns the names of the sample decks in the source folder's decks/.
std::set<std::string> SampleDecks();

// Returns the first group of every match of pattern in text.
std::vector<std::string> Matches(const std::string& text,
                                 const std::string& pattern);

// Returns number as the texts write it: a digit string, or a word from zero
// to twenty, capitalised or not; -1 for anything else.
int NumberIn(const std::string& number);

// Returns number as the texts write it: a word up to twenty, capitalised at
// a sentence's start, else its digits.
std::string NumberWord(std::size_t number, bool capital = false);

// Fails unless text states the fact that pattern's first group captures at
// least once, and always as value.
void ExpectEvery(const std::string& text, const std::string& pattern,
                 const std::string& value);

// Fails unless text says where a deck name is tried that its readings are
// tried in the order the program tries them (UTF-8, the ANSI code page, the
// console's), which PipedNameTest's rows hold the program to.
void ExpectNameReadingsInOrder(const std::string& text);

// man/quorvane.6 as written, and read as a reader sees it.
struct ManPage {
  std::string source;  // Empty when the page cannot be read.

  // Returns the whole page as RoffToPlainText makes it.
  std::string Text() const;
  // Returns the source of the section headed heading (as .SH writes it,
  // quotes included), from its .SH line to the next; empty when none.
  std::string Section(const std::string& heading) const;
  // Returns the lines of the first example (.EX to .EE) in the section,
  // with the page's escapes for a minus and a backslash as those
  // characters; empty when there is none.
  std::vector<std::string> Example(const std::string& heading) const;
};

ManPage ReadManPage();

// The manual, read once for each test of its facts.
class ManualTest : public testing::Test {
 protected:
  const ManPage manual_ = ReadManPage();
  const std::string& page_ = manual_.source;
  const std::string text_ = manual_.Text();
};

// CHANGELOG.md as written, and read as a reader sees it.
struct Changelog {
  std::string source;  // Empty when the changelog cannot be read.

  // Returns the changelog without its Markdown marks (headings' #, strong
  // text's **, code spans' backquotes) and with every line break a space.
  std::string Text() const;
};

Changelog ReadChangelog();

#endif  // QUORVANE_TESTS_DOCUMENTS_H_
