# Writes the .deb's copyright and changelog.gz into DOCS_DIR, from LICENSE and
# from the release's own entry in CHANGELOG.md: Debian requires both, and
# CPack's DEB generator writes neither. Run with cmake -P when the
# deb component is installed, by cpack or by cmake --install --component deb,
# just before the two files are copied. The caller sets SOURCE_DIR,
# DOCS_DIR, GIT (may be empty), GZIP, VERSION, MAINTAINER and UNDATED_EPOCH,
# the time configure chose when no date could be found (see
# cmake/SourceDate.cmake).

include("${SOURCE_DIR}/cmake/SourceDate.cmake")
file(MAKE_DIRECTORY "${DOCS_DIR}")

# The machine-readable copyright file: LICENSE's holder, and its text
# indented by one space with a blank line as " .".
file(READ "${SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES
    "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not MIT's text with one copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" licence "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE "${DOCS_DIR}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quorvane

Files: *
Copyright: ${holder}
License: Expat
 ${licence}
")

# The section of CHANGELOG.md headed "## <version>", up to the next heading,
# as a native package's changelog entry: each paragraph an item "  * ", each
# list entry under it "    - ", continuation lines indented to match, and
# the bold run-in titles plain; all of it, the parts the Windows zip leaves
# out included. The text is worked on whole, not as a list:
# it holds semicolons.
file(READ "${SOURCE_DIR}/CHANGELOG.md" text)
string(REPLACE "." "[.]" versionPattern "${VERSION}")
if(NOT text MATCHES "\n## ${versionPattern}( [^\n]*)?\n")
  message(FATAL_ERROR "CHANGELOG.md has no section \"## ${VERSION}\"")
endif()
string(FIND "${text}" "${CMAKE_MATCH_0}" start)
string(LENGTH "${CMAKE_MATCH_0}" length)
math(EXPR start "${start} + ${length}")
string(SUBSTRING "${text}" ${start} -1 entry)
string(FIND "${entry}" "\n## " end)
string(SUBSTRING "${entry}" 0 ${end} entry)
string(STRIP "${entry}" entry)
# The lines that mark what the Windows zip's changelog leaves out.
string(REGEX REPLACE "\n<!--[^\n]*-->" "" entry "${entry}")
string(REPLACE "**" "" entry "\n\n${entry}")
string(REGEX REPLACE "\n  ([^ \n])" "\n      \\1" entry "${entry}")
string(REGEX REPLACE "\n- " "\n    - " entry "${entry}")
string(REGEX REPLACE "\n\n([^ \n])" "\n\n  * \\1" entry "${entry}")
string(REGEX REPLACE "\n([^ \n])" "\n    \\1" entry "${entry}")
string(STRIP "${entry}" entry)

quorvane_source_date("${SOURCE_DIR}" "${GIT}" epoch origin)
if(epoch STREQUAL "")
  set(epoch "${UNDATED_EPOCH}")
endif()
quorvane_format_date("${epoch}" "%a, %d %b %Y %H:%M:%S +0000" date)
file(WRITE "${DOCS_DIR}/changelog"
"quorvane (${VERSION}) unstable; urgency=medium

  ${entry}

 -- ${MAINTAINER}  ${date}
")
# -n: the gzip header holds no time of its own.
execute_process(COMMAND "${GZIP}" -9nf changelog
  WORKING_DIRECTORY "${DOCS_DIR}" COMMAND_ERROR_IS_FATAL ANY)
