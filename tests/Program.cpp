// What both platforms' runs of the program share; the rest is in
// ProgramPosix.cpp and ProgramWindows.cpp, one of which CMake builds.
#include "Program.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

testing::AssertionResult Program::WaitForOutput(const std::string& text,
                                                milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string output = Output();
    if (output == text) return testing::AssertionSuccess();
    // Output only grows, so once it is not the start of text it never becomes
    // text. A last carriage return may be half of a line break yet to come.
    std::string_view arrived = output;
    if (!arrived.empty() && arrived.back() == '\r') arrived.remove_suffix(1);
    const bool late = std::chrono::steady_clock::now() > deadline;
    if (late || text.compare(0, arrived.size(), arrived) != 0) {
      return testing::AssertionFailure()
             << (late ? "not there after " + std::to_string(timeout.count()) +
                            " ms"
                      : std::string("the output went another way"))
             << "; expected:\n"
             << text << "\narrived:\n"
             << output;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
}
