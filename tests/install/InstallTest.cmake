# Installs the build into a fresh prefix and checks the target platform's
# layout, every file and no other: on Unix the plain prefix layout the
# tarball holds in its folder, the program, its gzipped section 6 man page,
# the sample decks and the licence where GNUInstallDirs puts them (the
# .deb's games layout is this with Debian's folders: debian/rules);
# on Windows the flat folder the zip holds, the program at the top, the
# decks in decks\, and README.txt, MANUAL.txt, CHANGELOG.txt and
# LICENSE.txt. These are the packages' only lists: .ci/package checks that
# each package holds what cmake --install installs.
# The installed program must start and greet with the project's version. Run
# with cmake -P; the caller passes BUILD_DIR, CONFIG, PREFIX (the folder that
# holds each run's own), SOURCE_DIR, VERSION, EMULATOR (may be empty), WINDOWS
# (true or empty) and, for Unix, BINDIR, MANDIR, DATADIR, DOCDIR, LIBDIR,
# STATIC (true for a statically linked program) and CXX, the compiler. Its
# last line, "Every check passed", is what CTest passes it on.

# A script has no policies of its own: the project's.
cmake_minimum_required(VERSION 3.22)
include("${SOURCE_DIR}/cmake/Documents.cmake")
# Two runs on one build tree (two people's, or ctest --repeat in parallel)
# must not install over each other.
string(RANDOM LENGTH 16 run)
while(EXISTS "${PREFIX}/${run}")
  string(RANDOM LENGTH 16 run)
endwhile()
set(PREFIX "${PREFIX}/${run}")

function(expect_same installed source)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${installed}" "${source}"
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${installed} missing or not a copy of ${source}")
  endif()
endfunction()

if(WINDOWS)
  set(program quorvane.exe)
  set(decks decks)
  set(texts README.txt MANUAL.txt CHANGELOG.txt LICENSE.txt)
  set(expected ${program} ${texts})
else()
  set(program ${BINDIR}/quorvane)
  set(decks ${DATADIR}/quorvane/decks)
  set(page ${MANDIR}/man6/quorvane.6.gz)
  set(licence ${DOCDIR}/LICENSE)
  set(expected ${program} ${page} ${licence})
  if(STATIC)
    # What the libraries linked in ask of whoever hands the program out;
    # .ci/package checks that the object files link into the same program.
    list(APPEND expected ${DOCDIR}/LIBRARIES ${DOCDIR}/glibc/LGPL-2.1
      ${DOCDIR}/glibc/copyright ${DOCDIR}/gcc/copyright
      ${LIBDIR}/quorvane/quorvane.cpp.o ${LIBDIR}/quorvane/libquorvane_core.a)
  endif()
endif()
set(deckNames mishra.txt short.txt urza.txt)
foreach(deck ${deckNames})
  list(APPEND expected ${decks}/${deck})
endforeach()

# Installs into <prefix> with cmake --install's further arguments, and fails
# unless the files there are <expected>'s, no more.
function(expect_installed prefix expected)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}"
            --prefix "${prefix}" ${ARGN}
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "cmake --install ${ARGN} failed: ${failed}")
  endif()
  file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
  list(SORT installed)
  list(SORT expected)
  if(NOT installed STREQUAL expected)
    list(JOIN installed "\n" installed)
    list(JOIN expected "\n" expected)
    message(FATAL_ERROR "installed (${ARGN}):\n${installed}\n"
      "expected:\n${expected}")
  endif()
endfunction()
expect_installed("${PREFIX}" "${expected}")
# The two layouts' files, from this tree's: the plain one's program and data
# folders are GNU's (bin, share), the .deb's Debian's for games, as
# debian/rules configures them. The .deb's own build configures this tree
# so.
set(plainExpected "")
set(debExpected "")
if(NOT WINDOWS)
  set(debian "${SOURCE_DIR}/debian")
  file(READ "${debian}/rules" rules)
  if(NOT rules MATCHES "-DCMAKE_INSTALL_BINDIR=([^ \n]+)")
    message(FATAL_ERROR "${debian}/rules sets no CMAKE_INSTALL_BINDIR")
  endif()
  set(debBin "${CMAKE_MATCH_1}")
  if(NOT rules MATCHES "-DCMAKE_INSTALL_DATADIR=([^ \n]+)")
    message(FATAL_ERROR "${debian}/rules sets no CMAKE_INSTALL_DATADIR")
  endif()
  set(debData "${CMAKE_MATCH_1}")
  foreach(file IN LISTS expected)
    foreach(layout plain deb)
      set(bin bin)
      set(data share)
      if(layout STREQUAL "deb")
        set(bin "${debBin}")
        set(data "${debData}")
      endif()
      string(REGEX REPLACE "^${BINDIR}/" "${bin}/" moved "${file}")
      string(REGEX REPLACE "^${DATADIR}/quorvane/" "${data}/quorvane/" moved
        "${moved}")
      list(APPEND ${layout}Expected "${moved}")
    endforeach()
  endforeach()
endif()

# Running it proves the installed file is the program and starts on its
# own. With no input the run ends at the first prompt.
set(noInput "${PREFIX}-empty-input")
file(WRITE "${noInput}" "")
execute_process(
  COMMAND ${EMULATOR} "${PREFIX}/${program}"
  INPUT_FILE "${noInput}"
  RESULT_VARIABLE status OUTPUT_VARIABLE transcript ERROR_VARIABLE errors)
# The emulator's note that it ran the program once more is not the
# program's (cmake/wine-once-more.sh).
if(errors MATCHES "^([^\n]*; running it once more)\n(.*)$")
  message(STATUS "${CMAKE_MATCH_1}")
  set(errors "${CMAKE_MATCH_2}")
endif()
file(REMOVE "${noInput}")
string(REPLACE "\r\n" "\n" transcript "${transcript}")
set(expected "Quorvane ${VERSION}\n\nMishra's deck:   --Deck not found\n")
if(NOT status EQUAL 0 OR NOT transcript STREQUAL expected OR errors)
  message(FATAL_ERROR "installed program ran with status ${status}, "
          "output:\n${transcript}\nerrors:\n${errors}")
endif()

# Fails unless the text in the variable named text holds every later
# argument.
function(expect_all_in text)
  foreach(part ${ARGN})
    string(FIND "${${text}}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${text} lacks \"${part}\"")
    endif()
  endforeach()
endfunction()

# Notepad before Windows 10 shows a file of bare line feeds as one line, so
# the zip's decks and licence have CR-LF. file(READ) drops a carriage return
# before a line feed, so a source reads the same on any checkout.
function(expect_crlf_copy installed source)
  file(READ "${source}" text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${PREFIX}-crlf" "${text}")
  expect_same("${installed}" "${PREFIX}-crlf")
  file(REMOVE "${PREFIX}-crlf")
endfunction()

foreach(deck ${deckNames})
  if(WINDOWS)
    expect_crlf_copy("${PREFIX}/${decks}/${deck}" "${SOURCE_DIR}/decks/${deck}")
  else()
    expect_same("${PREFIX}/${decks}/${deck}" "${SOURCE_DIR}/decks/${deck}")
  endif()
endforeach()

if(WINDOWS)
  expect_crlf_copy("${PREFIX}/LICENSE.txt" "${SOURCE_DIR}/LICENSE")
  # The texts made for the zip: CR-LF on every line, and a UTF-8 byte order
  # mark on each that holds more than ASCII, without which Notepad before
  # Windows 10 version 1903 takes it for the ANSI code page; none on an
  # ASCII one, which cmd's "type" would show as three characters.
  string(ASCII 239 187 191 bom)
  foreach(name README.txt MANUAL.txt CHANGELOG.txt)
    file(READ "${PREFIX}/${name}" bytes HEX)
    string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
    string(REPLACE " 0d 0a" "" bare "${bytes}")
    if(bare MATCHES " 0[ad]")
      message(FATAL_ERROR "${name} has a line end other than CR-LF")
    endif()
    string(REGEX REPLACE "^ ef bb bf" "" unmarked "${bytes}")
    set(marked FALSE)
    if(NOT unmarked STREQUAL bytes)
      set(marked TRUE)
    endif()
    set(ascii TRUE)
    if(unmarked MATCHES " [89a-f].")
      set(ascii FALSE)
    endif()
    if(marked STREQUAL ascii)
      message(FATAL_ERROR "${name} has a byte order mark: ${marked}; is "
              "ASCII alone: ${ascii}. A mark goes on a text that is not.")
    endif()
    file(READ "${PREFIX}/${name}" text)
    string(REPLACE "${bom}" "" ${name} "${text}")
  endforeach()
  # ---- Plain texts for Notepad (README.txt, CHANGELOG.txt, MANUAL.txt) ----
  foreach(name README.txt CHANGELOG.txt MANUAL.txt)
    string(REPLACE "\r" "" ${name} "${${name}}")
  endforeach()
  # Notepad shows Markdown's marks as they are.
  foreach(name README.txt CHANGELOG.txt)
    if(${name} MATCHES "`|[*][*]|(^|\n)#|\\]\\(|<!--")
      message(FATAL_ERROR "${name} holds Markdown: \"${CMAKE_MATCH_0}\"")
    endif()
  endforeach()
  # The changelog's releases are there; what it marks as not for the zip,
  # builders' and packagers' matter, is not. Compared without quotes and
  # marks, which the changelog's plain text changes.
  quorvane_read_changelog("${SOURCE_DIR}/CHANGELOG.md")
  expect_all_in(CHANGELOG.txt "\n${CHANGELOG_RELEASE}\n")
  string(REGEX REPLACE "[*`\"]" "" bare "${CHANGELOG.txt}")
  foreach(line IN LISTS CHANGELOG_NOT_IN_ZIP)
    string(REGEX REPLACE "[*`\"]" "" line "${line}")
    string(FIND "${bare}" "${line}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "CHANGELOG.txt holds \"${line}\", not for the zip")
    endif()
  endforeach()
  # The README names what the zip holds, never a file of the sources.
  expect_all_in(README.txt ${texts})
  if(README.txt MATCHES "[.]md|man -l|man/")
    message(FATAL_ERROR "README.txt points to ${CMAKE_MATCH_0}, not in the zip")
  endif()
  # No word is broken at a line's end, by hyphenation or at its own hyphen.
  if(MANUAL.txt MATCHES "[A-Za-z]-\n")
    message(FATAL_ERROR "MANUAL.txt breaks a word at a line's end: "
            "\"${CMAKE_MATCH_0}\"")
  endif()
  # Lines are not justified: runs of spaces between words stand only where
  # the program prints them, as in the trace's "  index: ", and a quoted
  # message keeps its own two leading spaces.
  string(REPLACE ";" "," flat "${MANUAL.txt}")  # No list separators.
  string(REGEX MATCHALL "[^\n]*[a-z,]  +[a-z][^\n]*" spread "${flat}")
  list(FILTER spread EXCLUDE REGEX "  index: ")
  if(spread OR MANUAL.txt MATCHES "“   ")
    message(FATAL_ERROR "MANUAL.txt is justified: ${spread}${CMAKE_MATCH_0}")
  endif()
  # The page's Windows rendering: the zip's folder, cmd's prompt and the
  # statuses Windows has, and none of the Linux program's matter.
  expect_all_in(MANUAL.txt "quorvane.exe" "decks\\mishra.txt"
    "C:\\Games\\Quorvane>quorvane\n" "\n       3      "
    "\n       -1073741510\n")
  foreach(linux "SIGPIPE" "SIGXFSZ" "ulimit" "descriptor" "FIFO" "/usr/"
      "$ quorvane" "\n       141 " "\n       134 " "\n       153 ")
    string(FIND "${MANUAL.txt}" "${linux}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "MANUAL.txt holds Linux matter: \"${linux}\"")
    endif()
  endforeach()
  # Both texts in Windows' words: nothing of Unix alone, not the man page
  # that the manual is on Linux, nor its header and footer lines.
  foreach(name MANUAL.txt CHANGELOG.txt)
    foreach(unix "SIGPIPE" "SIGXFSZ" "ulimit" "descriptor" "FIFO" "terminal"
        "monotonic" "signal" "Non-blocking" "non-blocking" "man page"
        "quorvane(6)" "QUORVANE(6)" "141" "153")
      string(FIND "${${name}}" "${unix}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${name} holds Unix matter: \"${unix}\"")
      endif()
    endforeach()
  endforeach()
  # FILES names where the zip holds the program and the decks.
  string(REGEX REPLACE "[ \n]+" " " flatManual "${MANUAL.txt}")
  expect_all_in(flatManual "holds the program, ${program}"
    "the sample decks in ${decks}\\")
  # ---- End of the plain texts ----
  # The manual as a terminal shows it, in plain letters.
  string(ASCII 8 backspace)
  string(ASCII 27 escape)
  expect_all_in(MANUAL.txt "\nDECK FILES\n" "\nWINDOWS\n"
    "\nEXIT STATUS\n" "Quorvane ${VERSION}")
  # No header line before the first section.
  if(NOT MANUAL.txt MATCHES "^NAME\n")
    message(FATAL_ERROR "MANUAL.txt opens otherwise than with NAME")
  endif()
  if(MANUAL.txt MATCHES "[${backspace}${escape}]")
    message(FATAL_ERROR "MANUAL.txt holds a terminal's control codes")
  endif()
  file(REMOVE_RECURSE "${PREFIX}")
  message("Every check passed")
  return()
endif()
expect_same("${PREFIX}/${licence}" "${SOURCE_DIR}/LICENSE")

# The static tarball's notice: each file it names is in the tarball and is
# what it says; the start files it names are the compiler's.
if(STATIC)
  file(READ "${PREFIX}/${DOCDIR}/LIBRARIES" notice)
  string(REGEX REPLACE "[ \n]+" " " notice "${notice}")
  string(REGEX MATCHALL "(glibc|gcc)/[A-Za-z0-9.-]*[A-Za-z0-9]|LICENSE" named
    "${notice}")
  if(NOT named MATCHES "glibc/" OR NOT named MATCHES "gcc/")
    message(FATAL_ERROR "LIBRARIES names no licence file: ${named}")
  endif()
  # Stops unless every file the notice names is in <dir>.
  function(expect_named_in dir what)
    foreach(name IN LISTS ARGN)
      if(NOT EXISTS "${PREFIX}/${dir}/${name}")
        message(FATAL_ERROR "LIBRARIES ${what} ${name}, not in ${dir}/")
      endif()
    endforeach()
  endfunction()
  expect_named_in("${DOCDIR}" names ${named})
  if(NOT notice MATCHES "are in ([^ ]+)/ of the folder")
    message(FATAL_ERROR "LIBRARIES names no folder of object files")
  endif()
  set(relink "${CMAKE_MATCH_1}")
  # The objects of the command that links the program again.
  if(NOT notice MATCHES " -static [^ ]+ [^A-Za-z0-9]*(([A-Za-z0-9_.]+[.][ao] )+)-o ")
    message(FATAL_ERROR "LIBRARIES gives no command that links the objects")
  endif()
  string(REPLACE " " ";" objects "${CMAKE_MATCH_1}")
  list(FILTER objects EXCLUDE REGEX "^$")
  expect_named_in("${relink}" links ${objects})
  if(NOT notice MATCHES "Lesser General Public License, version ([0-9.]+)")
    message(FATAL_ERROR "LIBRARIES names no version of the LGPL")
  endif()
  set(lgplVersion "${CMAKE_MATCH_1}")
  file(READ "${PREFIX}/${DOCDIR}/glibc/LGPL-${lgplVersion}" lgpl)
  file(READ "${PREFIX}/${DOCDIR}/glibc/copyright" glibcCopyright)
  file(READ "${PREFIX}/${DOCDIR}/gcc/copyright" gccCopyright)
  string(REGEX REPLACE "[ \n]+" " " glibcCopyright "${glibcCopyright}")
  string(REGEX REPLACE "[ \n]+" " " gccCopyright "${gccCopyright}")
  expect_all_in(lgpl "Version ${lgplVersion}")
  expect_all_in(glibcCopyright "GNU C Library"
    "version ${lgplVersion} of the License, or (at your option) any later")
  if(NOT notice MATCHES "General Public License, version ([0-9]+), with the")
    message(FATAL_ERROR "LIBRARIES names no version of the GPL")
  endif()
  expect_all_in(gccCopyright "GNU compiler collection"
    "version ${CMAKE_MATCH_1}, or (at your option) any later"
    "GCC RUNTIME LIBRARY EXCEPTION")
  string(REGEX MATCHALL "crt[a-z0-9]*[.]o" startFiles "${notice}")
  if(NOT startFiles)
    message(FATAL_ERROR "LIBRARIES names no start files")
  endif()
  foreach(startFile IN LISTS startFiles)
    execute_process(COMMAND "${CXX}" -print-file-name=${startFile}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "LIBRARIES names ${startFile}, which ${CXX} lacks")
    endif()
  endforeach()
endif()

find_program(GZIP gzip REQUIRED)
execute_process(
  COMMAND "${GZIP}" -dc "${PREFIX}/${page}"
  RESULT_VARIABLE failed OUTPUT_FILE "${PREFIX}-quorvane.6")
if(failed)
  message(FATAL_ERROR "${page} does not unpack: ${failed}")
endif()
expect_same("${PREFIX}-quorvane.6" "${SOURCE_DIR}/man/quorvane.6")
# The header, the banner it quotes and the example session all name one.
file(READ "${PREFIX}-quorvane.6" pageText)
string(REGEX MATCHALL "Quorvane [0-9][.0-9]*" named "${pageText}")
list(REMOVE_DUPLICATES named)
if(NOT named STREQUAL "Quorvane ${VERSION}")
  message(FATAL_ERROR "man page names ${named}, not Quorvane ${VERSION}")
endif()

# FILES names each layout's paths as they are installed: the .deb's under
# /usr, where it installs, and the plain layout's under a prefix; the
# default prefix, /usr/local, is CMake's.
quorvane_man_page_section("${pageText}" FILES files)
string(REGEX MATCHALL "\n[.]I[BR]? (prefix )?/[^ \n\\]*" stated "${files}")
set(plainStated 0)
set(debStated 0)
foreach(path IN LISTS stated)
  if(path MATCHES "prefix /(.*)$")
    set(installed "${plainExpected}")
    math(EXPR plainStated "${plainStated} + 1")
  elseif(path MATCHES " /usr/local$")
    continue()
  elseif(path MATCHES " /usr/(.*)$")
    set(installed "${debExpected}")
    math(EXPR debStated "${debStated} + 1")
  else()
    message(FATAL_ERROR "FILES names ${path}, in no layout")
  endif()
  set(path "${CMAKE_MATCH_1}")
  set(found FALSE)
  foreach(file IN LISTS installed)
    string(FIND "${file}" "${path}" at)
    if(file STREQUAL path OR (path MATCHES "/$" AND at EQUAL 0))
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "FILES names ${path}, which its layout does not hold")
  endif()
endforeach()
if(plainStated LESS 2 OR debStated LESS 2)
  message(FATAL_ERROR "FILES names the program and the decks of each layout "
    "no longer")
endif()

# Looked up here, not at configure time, so installing groff later counts.
find_program(GROFF groff)
if(NOT GROFF)
  message("SKIPPED: no groff to render the man page")
  file(REMOVE_RECURSE "${PREFIX}" "${PREFIX}-quorvane.6")
  return()
endif()
quorvane_render_man_page("${GROFF}" "${PREFIX}-quorvane.6" rendered warnings
  -ww)
if(warnings OR NOT rendered MATCHES "QUORVANE")
  message(FATAL_ERROR "man page renders with warnings:\n${warnings}")
endif()
# man renders for ASCII in a C locale and for Latin-1 in a Latin-1 one, as
# nroff does: every character the page uses has a glyph or a fallback
# there, so that WINDOWS' example keeps a stand-in for each character of
# both its cards.
find_program(NROFF nroff REQUIRED)
string(ASCII 8 backspace)
foreach(device ascii latin1)
  execute_process(COMMAND "${NROFF}" -man -T${device} -ww
      "${PREFIX}-quorvane.6"
    RESULT_VARIABLE failed OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
  if(failed OR warnings)
    message(FATAL_ERROR "man page renders for ${device} with warnings:\n"
      "${warnings}")
  endif()
  # Bold letters as overstrikes: the letter, a backspace and it again.
  string(REGEX REPLACE ".${backspace}" "" rendered "${rendered}")
  string(REGEX MATCHALL "CAF[^ \n]+S[ \n]+GUARD" cards "${rendered}")
  list(LENGTH cards shown)
  if(NOT shown EQUAL 2)
    message(FATAL_ERROR "for ${device}, WINDOWS' example shows its cards as "
      "\"${cards}\"")
  endif()
endforeach()
# The trace's labels (src/CardList.cpp) and their placeholders are never
# broken at a line's end, on a terminal of any width: each phrase stands
# whole, its words apart only by spaces and line ends.
foreach(width RANGE 40 120)
  quorvane_render_man_page("${GROFF}" "${PREFIX}-quorvane.6" rendered warnings
    -P-cbu -rLL=${width}n)
  foreach(phrase "“toffset:[ \n]+offset”"
      "“indexp:[ \n]+before[ \n]+index:[ \n]+card”")
    if(NOT rendered MATCHES "${phrase}")
      message(FATAL_ERROR "at ${width} columns the man page breaks a word of "
        "${phrase}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${PREFIX}" "${PREFIX}-quorvane.6")
message("Every check passed")
