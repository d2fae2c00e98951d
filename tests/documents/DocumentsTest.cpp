// The sessions that README.md and the manual show, run for real: what the
// clock does not decide must be what the program prints, and each trace
// shown must be the true one for the offsets it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Documents.h"
#include "Program.h"
#include "TempDir.h"
#include "TraceModel.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kRunLimit{30000};
const std::string kPrompts[] = {"Mishra's deck: ", "Urza's deck: "};
const std::string kElided = "...";

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// One player's part of a session: the name typed at the prompt, the lines
// from the echo to "  --Deck accepted", and the trace. A part may stop at
// "...": what follows is left out.
struct Part {
  std::string name;
  std::vector<std::string> report;
  std::vector<std::string> trace;
  bool whole = true;  // No "..." leaves any of it out.
};

struct Session {
  std::vector<std::string> header;  // The banner and its blank line.
  std::vector<Part> parts;
  std::optional<std::string> quit;  // The line typed at the end.
};

// Reads a session as a terminal shows it, each prompt followed by the name
// typed there; "..." ends the part it is in.
Session ParseSession(const std::vector<std::string>& lines) {
  Session session;
  bool elided = false;
  for (const std::string& line : lines) {
    bool prompt = false;
    for (const std::string& shownPrompt : kPrompts) {
      if (StartsWith(line, shownPrompt)) {
        session.parts.push_back(
            {line.substr(shownPrompt.size()), {}, {}, true});
        prompt = true;
        elided = false;
      }
    }
    if (prompt) continue;
    if (line == kElided) {
      elided = true;
      if (!session.parts.empty()) session.parts.back().whole = false;
    } else if (session.parts.empty()) {
      session.header.push_back(line);
    } else if (elided) {
      if (line == "q") session.quit = line;
    } else if (&line == &lines.back() && line == "q") {
      session.quit = line;
    } else {
      Part& part = session.parts.back();
      const bool tracing = !part.trace.empty() || StartsWith(line, "toffset: ");
      (tracing ? part.trace : part.report).push_back(line);
    }
  }
  return session;
}

// Returns the model's trace for the offsets the shown trace gives, as far as
// it shows them, from the deck's cards.
std::vector<std::string> ModelTrace(std::vector<std::string> cards,
                                    const std::vector<std::string>& shown) {
  std::vector<std::string> result;
  std::string trace;
  for (const std::string& line : shown) {
    if (!StartsWith(line, "toffset: ")) continue;
    const std::size_t offset = std::stoul(line.substr(9));
    if (offset >= cards.size()) break;
    trace += TraceStep(cards, result, offset);
  }
  return SplitLines(trace);
}

std::size_t Steps(const std::vector<std::string>& trace) {
  return static_cast<std::size_t>(std::count_if(
      trace.begin(), trace.end(),
      [](const std::string& line) { return StartsWith(line, "toffset: "); }));
}

// The cards a report echoes: its lines before the warning or the count.
std::vector<std::string> Echoed(const std::vector<std::string>& report) {
  std::vector<std::string> cards;
  for (const std::string& line : report) {
    if (StartsWith(line, "WARNING: ") || StartsWith(line, "cards read: ")) {
      break;
    }
    cards.push_back(line);
  }
  return cards;
}

// Runs the session shown by lines in a directory holding the sample decks
// and any deck the session echoes in full, and compares.
void ExpectSessionRuns(const std::vector<std::string>& lines) {
  const Session shown = ParseSession(lines);
  ASSERT_FALSE(shown.parts.empty()) << "no prompt in the session";
  TempDir dir;
  for (const auto& deck :
       fs::directory_iterator(TreePath("source") / "decks")) {
    fs::copy_file(deck.path(), dir.path() / deck.path().filename());
  }
  std::string input;
  for (const Part& part : shown.parts) {
    if (!fs::exists(dir.path() / part.name)) {
      ASSERT_FALSE(part.report.empty()) << part.name << " is left out";
      std::string deck;
      for (const std::string& card : Echoed(part.report)) deck += card + "\n";
      dir.Write(part.name, deck);
    }
    // A part shown no further than its prompt is not run: its deck's
    // shuffle would only take time.
    if (!part.report.empty()) input += part.name + "\n";
  }
  input += "q\n";

  Program program(dir.path());
  program.Send(input);
  program.CloseInput();
  ASSERT_EQ(program.Wait(kRunLimit), 0);
  // As a terminal shows it: the name typed after each prompt.
  std::string transcript = program.Output();
  std::size_t at = 0;
  for (const Part& part : shown.parts) {
    for (const std::string& text : kPrompts) {
      const std::size_t found = transcript.find(text, at);
      if (found == std::string::npos || part.report.empty()) continue;
      at = found + text.size();
      transcript.insert(at, part.name + "\n");
      break;
    }
  }
  const Session real = ParseSession(SplitLines(transcript));

  EXPECT_EQ(shown.header, real.header);
  EXPECT_EQ(shown.quit, "q");
  for (std::size_t i = 0; i < shown.parts.size(); ++i) {
    const Part& part = shown.parts[i];
    if (part.report.empty()) continue;
    SCOPED_TRACE(part.name);
    ASSERT_LT(i, real.parts.size());
    const Part& run = real.parts[i];
    ASSERT_LE(part.report.size(), run.report.size());
    EXPECT_EQ(part.report, std::vector<std::string>(
                               run.report.begin(),
                               run.report.begin() + static_cast<std::ptrdiff_t>(
                                                        part.report.size())));
    const std::vector<std::string> model =
        ModelTrace(Echoed(run.report), part.trace);
    ASSERT_LE(part.trace.size(), model.size()) << "a trace no shuffle prints";
    EXPECT_EQ(part.trace,
              std::vector<std::string>(
                  model.begin(), model.begin() + static_cast<std::ptrdiff_t>(
                                                     part.trace.size())));
    // A part shown whole shows a step for every card.
    if (part.whole) {
      EXPECT_EQ(Steps(part.trace), Steps(run.trace)) << "steps left out";
    }
  }
}

TEST(DocumentsTest, ReadmeSessionIsTheProgramsOwn) {
  // The indented block that starts with the command.
  std::vector<std::string> block;
  bool in = false;
  for (const std::string& line :
       SplitLines(ReadFile(TreePath("source") / "README.md"))) {
    if (!in && StartsWith(line, "    $ ") &&
        line.find("quorvane") != std::string::npos) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (!line.empty() && !StartsWith(line, "    ")) break;
    block.push_back(line.empty() ? line : line.substr(4));
  }
  while (!block.empty() && block.back().empty()) block.pop_back();
  ASSERT_FALSE(block.empty()) << "README.md shows no session";
  ExpectSessionRuns(block);
}

TEST(DocumentsTest, ManualSessionIsTheProgramsOwn) {
  std::vector<std::string> block = ReadManPage().Example("EXAMPLES");
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(StartsWith(block.front(), "$ "));
  block.erase(block.begin());
  ExpectSessionRuns(block);
}

}  // namespace
