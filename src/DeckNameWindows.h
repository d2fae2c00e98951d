#ifndef QUORVANE_DECKNAMEWINDOWS_H_
#define QUORVANE_DECKNAMEWINDOWS_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Unicode.h"

// A deck name is bytes, as typed or piped, while Windows, whose file names
// are UTF-16, needs to know the characters they stand for, and a path too
// long for its plain form needs another. Only PlatformWindows.cpp uses this;
// nothing here calls the platform, so it builds and is tested everywhere.

// The units a plain path may hold, its terminating NUL included (MAX_PATH);
// the manual states it.
constexpr std::size_t kPlainPathLimit = 260;

// Returns the UTF-16 names that name can stand for, in the order to try
// them: its UTF-8 reading when name is UTF-8, then its reading in each of
// codePages in turn. A reading already listed, or empty (a code page that
// cannot read name), is left out, so that no name is opened twice.
std::vector<std::u16string> NameReadings(
    std::string_view name, std::initializer_list<CodePageDecode> codePages);

// Returns the path to open for name, whose full path is fullPath (as
// GetFullPathNameW gives it: backslashes, no "." or ".."). That is name
// itself while fullPath is shorter than the kPlainPathLimit units that the
// plain form allows on every Windows; a longer one on a drive or a share
// gets its extended form, \\?\C:\... or \\?\UNC\server\share\..., which no
// length limits. Any other path, one that already has a prefix among them,
// stays name.
std::u16string PathToOpen(std::u16string_view name,
                          std::u16string_view fullPath);

// Returns the full path of name, or an empty text when there is none.
using FullPathOf = std::u16string (*)(std::u16string_view name);

// Returns what a deck's open hands to the system for name, in the order to
// try them: each of its NameReadings, as PathToOpen makes it from the full
// path that fullPathOf gives.
std::vector<std::u16string> PathsToOpen(
    std::string_view name, std::initializer_list<CodePageDecode> codePages,
    FullPathOf fullPathOf);

#endif  // QUORVANE_DECKNAMEWINDOWS_H_
