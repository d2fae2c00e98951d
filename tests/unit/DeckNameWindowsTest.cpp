/*
 * Checks how the bytes of a deck name become the UTF-16 paths to try when opening it. The tests
 * take the steps one by one: the readings of the bytes, then the form a path needs for its full
 * length, then both together. Code pages and the working directory are passed in as functions, so
 * the results depend on no system setting. Expected lists are compared in order, since the order
 * of readings is part of the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "DeckNameWindows.h"
#include "TestSupport.h"

namespace {

// Stand in for an ANSI and a console code page: Latin-1, and one that reads
// the byte 0x94 as o-umlaut, as code page 437 does, and refuses 0xFF.

std::u16string Oem(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) {
    // An empty result means the bytes cannot be read, so CodePageThatCannotRead expects the
    // Latin-1 reading alone.
    if (byte == '\xFF') return {};
    // Without the unsigned step, a signed char 0xC3 would widen to 0xFFC3 instead of 0x00C3.
    units += byte == '\x94'
                 ? u'\u00F6'
                 : static_cast<char16_t>(static_cast<unsigned char>(byte));
  }
  return units;
}

TEST(NameReadingsTest, Utf8ThenEachCodePageEachReadingOnce) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> readings;
  } kNames[] = {
      {"AsciiReadOnce", "golem.txt", {u"golem.txt"}},
      {"Utf8First",
       "J\xC3\xB6tun.txt",
       {u"J\u00F6tun.txt", u"J\u00C3\u00B6tun.txt"}},
      {"AnsiThenConsole",
       "J\x94tun.txt",
       {u"J\u0094tun.txt", u"J\u00F6tun.txt"}},
      {"SameInBothCodePages", "J\xF6tun.txt", {u"J\u00F6tun.txt"}},
      {"CodePageThatCannotRead", "J\xFFtun.txt", {u"J\u00FFtun.txt"}},
      {"EmptyNameNone", "", {}},
  };
  for (const auto& name : kNames) {
    SCOPED_TRACE(name.name);
    // For J\xC3\xB6tun.txt both code pages give the same text, so two readings are expected, not
    // three.
    EXPECT_EQ(NameReadings(name.bytes, {Latin1, Oem}), name.readings);
  }
}

TEST(PathToOpenTest, LongFullPathsTakeTheExtendedForm) {
  // The three units of the drive prefix and these 256 make 259, the longest full path expected to
  // stay as named.
  const std::u16string dir259(259 - 3, u'd');  // After "C:\".
  const std::u16string name = u"deck.txt";
  const struct {
    const char* name;
    std::u16string fullPath;
    std::u16string path;
  } kPaths[] = {
      {"ShortStaysAsNamed", u"C:\\Decks\\deck.txt", name},
      {"Of259UnitsStaysAsNamed", u"C:\\" + dir259, name},
      {"Of260UnitsOnADrive", u"C:\\" + dir259 + u"x",
       u"\\\\?\\C:\\" + dir259 + u"x"},
      {"LowerCaseDrive", u"d:\\" + dir259 + u"x",
       u"\\\\?\\d:\\" + dir259 + u"x"},
      {"OnAShare", u"\\\\server\\share\\" + dir259,
       u"\\\\?\\UNC\\server\\share\\" + dir259},
      {"AlreadyExtended", u"\\\\?\\C:\\" + dir259, name},
      {"AlreadyExtendedShare", u"\\\\?\\UNC\\server\\" + dir259, name},
      {"Device", u"\\\\.\\pipe\\" + dir259, name},
      {"NoFullPath", u"", name},
  };
  for (const auto& path : kPaths) {
    SCOPED_TRACE(path.name);
    EXPECT_EQ(PathToOpen(name, path.fullPath), path.path);
  }
}

// A working directory deep enough that any name in it needs the extended
// form, and one where none does.
std::u16string InDeepFolder(std::u16string_view name) {
  // The folder alone takes 3 + 256 + 1 = 260 units, already past that limit.
  return u"C:\\" + std::u16string(256, u'd') + u"\\" + std::u16string(name);
}
std::u16string InShortFolder(std::u16string_view name) {
  return u"C:\\" + std::u16string(name);
}

TEST(PathsToOpenTest, EachReadingInTheFormItsFullPathNeeds) {
  const std::u16string deep = InDeepFolder(u"");
  EXPECT_EQ(PathsToOpen("J\xC3\xB6tun.txt", {Latin1}, InDeepFolder),
            (std::vector<std::u16string>{
                u"\\\\?\\" + deep + u"J\u00F6tun.txt",
                u"\\\\?\\" + deep + u"J\u00C3\u00B6tun.txt"}));
  EXPECT_EQ(PathsToOpen("J\xC3\xB6tun.txt", {Latin1}, InShortFolder),
            (std::vector<std::u16string>{u"J\u00F6tun.txt",
                                         u"J\u00C3\u00B6tun.txt"}));
}

}  // namespace
