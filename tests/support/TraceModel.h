#ifndef QUORVANE_TESTS_TRACEMODEL_H_
#define QUORVANE_TESTS_TRACEMODEL_H_

#include <cstddef>
#include <string>
#include <vector>

// The shuffle's trace as a model on vectors writes it, for tests that check
// a real trace line by line.

inline std::string Lines(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += name + "\n";
  return text;
}

// Moves source[offset] to the end of result and returns the trace of that
// step. REQUIRES: offset < source.size().
inline std::string TraceStep(std::vector<std::string>& source,
                             std::vector<std::string>& result,
                             std::size_t offset) {
  const std::string chosen = source[offset];
  const std::string predecessor = source[offset == 0 ? 0 : offset - 1];
  // A chosen head leaves the listing before it is shown; any other card
  // still shows in its old place.
  std::vector<std::string> before = source;
  if (offset == 0) before.erase(before.begin());
  std::string trace = "toffset: " + std::to_string(offset) + "\n";
  trace += "indexp: " + predecessor + "  index: " + chosen + "\n";
  trace += "src1\n" + Lines(before) + "dst1\n" + Lines(result);
  source.erase(source.begin() + static_cast<std::ptrdiff_t>(offset));
  result.push_back(chosen);
  trace += "src2\n" + Lines(source) + "dst2\n" + Lines(result);
  return trace;
}

#endif  // QUORVANE_TESTS_TRACEMODEL_H_
