/*
 * Turns the manual page and the changelog into plain text and checks the facts they state. The two
 * readers load a file whole into a struct, whose Text strips the markup through an ordered list of
 * regular expressions. Matches then pulls facts out by a pattern's first group, and the Expect
 * functions report missing or differing ones as test failures. Section and Example work on the raw
 * source instead, because they find their way by the line breaks and requests that Text removes.
 */
#include "Documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "Program.h"
#include "Unicode.h"

std::string RoffToPlainText(const std::string& roff) {
  std::istringstream lines(roff);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".\\\"", 0) == 0) continue;
    if (!line.empty() && line[0] == '.') {
      const std::size_t space = line.find(' ');
      line = space == std::string::npos ? "" : line.substr(space + 1);
      // Only request lines lose their quotes, and before the escapes are replaced, so a quote
      // written as \(dq survives.
      line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    }
    text += line + " ";
  }
  // Applied from top to bottom. \e comes after the other escapes so that the backslash it leaves
  // is not taken for the start of one: \e- ends as \- and not as a minus. Spaces collapse last,
  // taking in those from joined lines.
  const std::pair<const char*, const char*> kEscapes[] = {
      {R"(\\\((lq|rq|dq))", "\""},
      {R"(\\f[BIRP])", ""},
      {R"(\\[c&%])", ""},
      {R"(\\-)", "-"},
      {R"(\\ )", " "},
      {R"(\\e)", "\\"},
      {R"(\s+)", " "},
  };
  for (const auto& escape : kEscapes) {
    text = std::regex_replace(text, std::regex(escape.first), escape.second);
  }
  // A character named by its code point, as \[u00C9].
  const std::regex named(R"(\\\[u([0-9A-F]{4,6})\])");
  std::string plain;
  // rest marks where the uncopied text starts. For caf\[u00E9]s the loop copies caf, appends
  // U+00E9 and moves rest to the s, which the append after the loop copies.
  auto rest = text.cbegin();
  for (std::smatch match; std::regex_search(rest, text.cend(), match, named);
       rest = match[0].second) {
    plain.append(rest, match[0].first);
    AppendUtf8(plain, static_cast<char32_t>(std::stoul(match[1], nullptr, 16)));
  }
  plain.append(rest, text.cend());
  return plain;
}

std::vector<std::string> Matches(const std::string& text,
                                 const std::string& pattern) {
  std::vector<std::string> found;
  // A named object, since the iterators keep a pointer to it.
  const std::regex expression(pattern);
  for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
       match != std::sregex_iterator(); ++match) {
    found.push_back((*match)[1]);
  }
  return found;
}

namespace {

const char* const kNumberWords[] = {
    "zero",     "one",      "two",      "three",   "four",    "five",
    "six",      "seven",    "eight",    "nine",    "ten",     "eleven",
    "twelve",   "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
    "eighteen", "nineteen", "twenty"};
constexpr std::size_t kLastNumberWord = 20;

}  // namespace

// Searches through NumberWord, so both directions share one table: "Seven" gives 7, "12" falls
// through to std::stoi, and "" or "-3" gives -1.
int NumberIn(const std::string& number) {
  for (std::size_t value = 0; value <= kLastNumberWord; ++value) {
    if (number == NumberWord(value) || number == NumberWord(value, true)) {
      return static_cast<int>(value);
    }
  }
  return !number.empty() &&
                 number.find_first_not_of("0123456789") == std::string::npos
             ? std::stoi(number)
             : -1;
}

std::string NumberWord(std::size_t number, bool capital) {
  if (number > kLastNumberWord) return std::to_string(number);
  std::string word = kNumberWords[number];
  if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

void ExpectEvery(const std::string& text, const std::string& pattern,
                 const std::string& value) {
  SCOPED_TRACE(pattern);
  const std::vector<std::string> found = Matches(text, pattern);
  // Without this, a pattern that matches nothing would pass, as the loop below would have nothing
  // to compare.
  EXPECT_FALSE(found.empty()) << "the text no longer states this";
  for (const auto& stated : found) EXPECT_EQ(stated, value);
}

void ExpectNameReadingsInOrder(const std::string& text) {
  const std::vector<std::string> sentences =
      Matches(text, R"(name is tried ([^.;]*))");
  // Must stop the function here, because sentences[0] is read below.
  ASSERT_EQ(sentences.size(), 1u) << "the text no longer says how";
  // Each reading's first mention comes after the one before's.
  std::size_t before = 0;
  for (const char* reading : {"UTF-8", "ANSI", "console's"}) {
    const std::size_t at = sentences[0].find(reading);
    ASSERT_NE(at, std::string::npos) << reading << " missing: " << sentences[0];
    EXPECT_GE(at, before) << reading << " out of order: " << sentences[0];
    before = at;
  }
}

std::string ManPage::Text() const { return RoffToPlainText(source); }

std::string ManPage::Section(const std::string& heading) const {
  const std::size_t from = source.find("\n.SH " + heading + "\n");
  if (from == std::string::npos) return "";
  const std::size_t end = source.find("\n.SH ", from + 1);
  // The length keeps the line break before the next .SH, so Example can still find an .EE on the
  // section's last line.
  return source.substr(from + 1, end == std::string::npos ? end : end - from);
}

std::vector<std::string> ManPage::Example(const std::string& heading) const {
  const std::string section = Section(heading);
  const std::size_t begin = section.find("\n.EX\n");
  const std::size_t end = section.find("\n.EE\n", begin);
  std::vector<std::string> lines;
  // Covers a missing .EX too: begin is then npos, and a search from there finds nothing.
  if (end == std::string::npos) return lines;
  std::istringstream block(section.substr(begin + 5, end - begin - 4));
  for (std::string line; std::getline(block, line);) {
    // The search resumes after each replacement, so a backslash made from \e is not read again as
    // an escape.
    for (std::size_t at = line.find('\\'); at != std::string::npos;
         at = line.find('\\', at + 1)) {
      if (line.compare(at, 2, "\\-") == 0) line.replace(at, 2, "-");
      if (line.compare(at, 2, "\\e") == 0) line.replace(at, 2, "\\");
      // The page's prompt, which the Linux page shows as a shell's.
      if (line.compare(at, 10, "\\*[prompt]") == 0) line.replace(at, 10, "$ ");
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

std::set<std::string> SampleDecks() {
  // A set, as directory iteration has no specified order.
  std::set<std::string> decks;
  for (const auto& entry :
       std::filesystem::directory_iterator(TreePath("source") / "decks")) {
    decks.insert(entry.path().filename().string());
  }
  return decks;
}

ManPage ReadManPage() {
  return {ReadFile(TreePath("source") / "man" / "quorvane.6")};
}

std::string Changelog::Text() const {
  // The heading pattern needs line breaks, so they collapse last; $1 puts back the one it matched,
  // keeping words on either side apart.
  const std::pair<const char*, const char*> kMarks[] = {
      {R"((^|\n)#+ )", "$1"}, {R"(\*\*)", ""}, {"`", ""}, {R"(\s+)", " "}};
  std::string text = source;
  for (const auto& mark : kMarks) {
    text = std::regex_replace(text, std::regex(mark.first), mark.second);
  }
  return text;
}

Changelog ReadChangelog() {
  return {ReadFile(TreePath("source") / "CHANGELOG.md")};
}
