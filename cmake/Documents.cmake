# The one reader of the man page and CHANGELOG.md for the CMake scripts
# (cmake/WindowsTexts.cmake, tests/install/InstallTest.cmake), as
# tests/support/Documents.h is for the C++ checks: keep the two in step.

# Sets <out> to the man page at <page> as groff renders it for a terminal,
# with the further options given, and <warnings> to what groff said on
# standard error. Fails when groff does.
function(quorvane_render_man_page groff page out warnings)
  execute_process(COMMAND "${groff}" -man -Tutf8 ${ARGN} "${page}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE rendered ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "groff could not render ${page}: ${failed}\n${said}")
  endif()
  set(${out} "${rendered}" PARENT_SCOPE)
  set(${warnings} "${said}" PARENT_SCOPE)
endfunction()

# Sets <out> to the source of the man page text <page>'s section headed
# <heading> (as .SH writes it), from its .SH line to the next; fails when
# there is none.
function(quorvane_man_page_section page heading out)
  string(FIND "${page}" "\n.SH ${heading}\n" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "the man page has no section ${heading}")
  endif()
  math(EXPR from "${from} + 1")
  string(SUBSTRING "${page}" ${from} -1 section)
  string(FIND "${section}" "\n.SH " end)
  string(SUBSTRING "${section}" 0 ${end} section)
  set(${out} "${section}" PARENT_SCOPE)
endfunction()

# Reads CHANGELOG.md at <file> and sets, in the caller's scope:
# CHANGELOG_RELEASE, the heading of its latest release; CHANGELOG_FOR_ZIP,
# the changelog without the parts between the lines
# "<!-- Not in the Windows zip -->" and "<!-- End -->", matter for builders
# and packagers or for Unix alone; and CHANGELOG_NOT_IN_ZIP, the first line of
# each such part, without its list mark. Fails when it has no release or
# marks nothing.
function(quorvane_read_changelog file)
  file(READ "${file}" text)
  if(NOT text MATCHES "\n## ([^\n]*)\n")
    message(FATAL_ERROR "CHANGELOG.md has no release heading")
  endif()
  set(CHANGELOG_RELEASE "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCHALL "<!-- Not in the Windows zip -->\n[^\n]+" leftOut
    "${text}")
  if(NOT leftOut)
    message(FATAL_ERROR "CHANGELOG.md marks nothing as not for the zip")
  endif()
  list(TRANSFORM leftOut REPLACE "^[^\n]*\n[- ]*" "")
  set(CHANGELOG_NOT_IN_ZIP "${leftOut}" PARENT_SCOPE)
  string(REGEX REPLACE
    "<!-- Not in the Windows zip -->\n([^<]|<[^!])*<!-- End -->\n\n?" ""
    text "${text}")
  set(CHANGELOG_FOR_ZIP "${text}" PARENT_SCOPE)
endfunction()
