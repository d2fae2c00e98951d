/*
 * Turns the bytes of a deck name into the paths to try, in order. PathsToOpen gets the distinct
 * readings from NameReadings, then has PathToOpen choose between each reading and the extended
 * form of its full path.
 */
#include "DeckNameWindows.h"

#include <algorithm>
#include <utility>

#include "Unicode.h"

namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  // substr clamps to the text's end, so a text shorter than prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool IsDriveLetter(char16_t unit) {
  return (u'A' <= unit && unit <= u'Z') || (u'a' <= unit && unit <= u'z');
}

}  // namespace

std::vector<std::u16string> NameReadings(
    std::string_view name, std::initializer_list<CodePageDecode> codePages) {
  std::vector<std::u16string> readings;
  const auto add = [&readings](std::u16string reading) {
    if (!reading.empty() && std::find(readings.begin(), readings.end(),
                                      reading) == readings.end()) {
      readings.push_back(std::move(reading));
    }
  };
  if (IsUtf8(name)) add(Utf8ToUtf16(name));
  for (const CodePageDecode decode : codePages) add(decode(name));
  return readings;
}

std::u16string PathToOpen(std::u16string_view name,
                          std::u16string_view fullPath) {
  // The limit counts the NUL: 259 units stay plain, 260 do not.
  if (fullPath.size() >= kPlainPathLimit) {
    if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) &&
        fullPath[1] == u':' && fullPath[2] == u'\\') {
      // Windows does not normalize an extended path, so it is built from fullPath, never from
      // name.
      return u"\\\\?\\" + std::u16string(fullPath);
    }
    // \\?\ and \\.\ paths have no limit to lift.
    if (StartsWith(fullPath, u"\\\\") && !StartsWith(fullPath, u"\\\\?\\") &&
        !StartsWith(fullPath, u"\\\\.\\")) {
      // Dropping the two leading backslashes turns \\server\share\d into \\?\UNC\server\share\d.
      return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
    }
  }
  // An empty fullPath also ends here.
  return std::u16string(name);
}

std::vector<std::u16string> PathsToOpen(
    std::string_view name, std::initializer_list<CodePageDecode> codePages,
    FullPathOf fullPathOf) {
  std::vector<std::u16string> paths;
  for (const std::u16string& reading : NameReadings(name, codePages)) {
    paths.push_back(PathToOpen(reading, fullPathOf(reading)));
  }
  return paths;
}
