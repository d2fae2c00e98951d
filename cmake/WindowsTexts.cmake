# Writes the texts of the Windows zip into the current directory, plain
# text for Notepad: README.txt, cmake/README.txt.in, a Windows player's own
# short text; MANUAL.txt, the man page's Windows rendering (-rwindows=1: the
# Windows program's files, prompt and exit statuses, no Linux matter) as groff
# renders it for a terminal, neither hyphenated nor justified, and without the
# header and footer lines that name the man page; CHANGELOG.txt, CHANGELOG.md
# without its Markdown marks and without the parts it marks as not for the
# zip. Each gets CR-LF line ends, which Notepad before Windows 10 needs to
# show lines; a text that holds more than ASCII also gets a UTF-8 byte order
# mark, without which Notepad before Windows 10 version 1903 takes UTF-8 for
# the ANSI code page, while an ASCII one gets none, which cmd's "type" would
# show as three characters. Run with cmake -P; the caller passes SOURCE_DIR,
# VERSION and GROFF.

include("${SOURCE_DIR}/cmake/Documents.cmake")

function(write_windows_text name text)
  string(REPLACE "\n" "\r\n" text "${text}")
  set(bom "")
  # Any byte outside printable ASCII and the line ends: a UTF-8 character's.
  if(text MATCHES "[^\t\r\n -~]")
    string(ASCII 239 187 191 bom)
  endif()
  file(WRITE "${name}" "${bom}${text}")
endfunction()

configure_file("${SOURCE_DIR}/cmake/README.txt.in" README.txt.lf @ONLY)
# file(READ) drops the carriage return before a line feed, so each text
# reads the same on any checkout.
file(READ README.txt.lf text)
file(REMOVE README.txt.lf)
write_windows_text(README.txt "${text}")

# -P-cbu: plain letters, neither the escapes of a terminal's bold and
# underline nor backspaced overstrikes. Lines are set ragged and no word is
# broken at a line's end, nor a compound at its hyphen: justified, a line
# would widen a quoted message's runs of spaces, which the program prints as
# they stand. -rHY=0 and -dAD=l are how groff 1.23's man macros take that;
# the requests after .TH tell older ones, which take neither.
# Hyphens and minus signs become ASCII ones, which any font shows and a
# command copied from the page needs.
file(READ "${SOURCE_DIR}/man/quorvane.6" page)
string(REGEX REPLACE "(\n[.]TH [^\n]*\n)"
  "\\1.ad l\n.hy 0\n.cflags 0 - \\\\[hy] \\\\[em] \\\\-\n" page "${page}")
if(NOT page MATCHES "\n[.]ad l\n")
  message(FATAL_ERROR "the man page has no .TH line")
endif()
file(WRITE MANUAL.roff "${page}")
quorvane_render_man_page("${GROFF}" MANUAL.roff manual warnings
  -P-cbu -rHY=0 -dAD=l -rwindows=1)
file(REMOVE MANUAL.roff)
# The first and last lines name the page as man does, "QUORVANE(6)", with
# its section's name, version and date: a man page's frame, which a text
# file has no use for.
if(NOT page MATCHES "\n[.]TH ([^ \n]+) ([^ \n]+) ")
  message(FATAL_ERROR "the man page has no .TH line")
endif()
string(REPLACE "(" "[(]" title "${CMAKE_MATCH_1}(${CMAKE_MATCH_2})")
string(REPLACE ")" "[)]" title "${title}")
string(REGEX REPLACE "^[^\n]*${title}[^\n]*\n\n*" "" framed "${manual}")
string(REGEX REPLACE "\n\n*[^\n]*${title}[^\n]*\n*$" "\n" framed
  "${framed}")
if(framed STREQUAL manual OR framed MATCHES "${title}")
  message(FATAL_ERROR "groff rendered the man page's header or footer "
    "otherwise than as a line naming ${title}")
endif()
set(manual "${framed}")
string(REPLACE "‐" "-" manual "${manual}")
string(REPLACE "−" "-" manual "${manual}")
string(ASCII 8 backspace)
string(ASCII 27 escape)
if(manual MATCHES "[${backspace}${escape}]")
  message(FATAL_ERROR "groff left terminal control codes in the manual")
endif()
write_windows_text(MANUAL.txt "${manual}")

# The changelog as a player reads it: without what it marks as not for the
# zip; headings lose their #, strong text its **, and code spans become
# quotations.
quorvane_read_changelog("${SOURCE_DIR}/CHANGELOG.md")
set(changelog "${CHANGELOG_FOR_ZIP}")
string(REGEX REPLACE "(^|\n)#+ " "\\1" changelog "${changelog}")
string(REPLACE "**" "" changelog "${changelog}")
string(REGEX REPLACE "`([^`]*)`" "\"\\1\"" changelog "${changelog}")
if(changelog MATCHES "<!--|[*`#]|\\]\\(")
  message(FATAL_ERROR "CHANGELOG.md holds Markdown that CHANGELOG.txt cannot "
    "show: \"${CMAKE_MATCH_0}\"")
endif()
write_windows_text(CHANGELOG.txt "${changelog}")
