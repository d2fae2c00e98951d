// What both platforms' runs of the program share; the rest is in
// ProgramPosix.cpp and ProgramWindows.cpp, one of which CMake builds.
#include "Program.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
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

fs::path TreePath(const std::string& key) {
  // A package's own checks play its installed program through the runs.
  if (const char* other = std::getenv("QUORVANE_TEST_PROGRAM");
      key == "program" && other != nullptr && *other != '\0') {
    return fs::u8path(other);
  }
  static const std::map<std::string, std::string> paths = [] {
    const char* list = std::getenv("QUORVANE_TEST_PATHS");
    if (list == nullptr) {
      throw std::runtime_error(
          "QUORVANE_TEST_PATHS is not set: run the tests through ctest");
    }
    std::ifstream file(fs::u8path(list));
    if (!file) throw std::runtime_error(std::string("cannot read ") + list);
    std::map<std::string, std::string> read;
    for (std::string line; std::getline(file, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) {
        read[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    return read;
  }();
  const auto found = paths.find(key);
  if (found == paths.end()) {
    throw std::runtime_error("the tests' paths name no " + key);
  }
  return fs::u8path(found->second);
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
