# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
#
# One commit makes the same packages anywhere, at any time: every time in
# them (archive entries, the .deb's ar members, gzip headers, the changelog's
# date) is SOURCE_DATE_EPOCH, which CPack's archive writers honour. When the
# environment does not set it, it is the last commit's time, looked up here
# so that a tree built again at a later commit takes the new one. A tree
# without its git history, such as an unpacked git archive, takes the time of
# CMakeLists.txt, which git archive sets to the commit's.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "")
  if(CPACK_QUORVANE_GIT)
    execute_process(
      COMMAND "${CPACK_QUORVANE_GIT}" log -1 --format=%ct
      WORKING_DIRECTORY "${CPACK_QUORVANE_SOURCE_DIR}"
      RESULT_VARIABLE failed OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    file(TIMESTAMP "${CPACK_QUORVANE_SOURCE_DIR}/CMakeLists.txt" epoch "%s"
      UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  # Only the .deb installs the deb component: Debian's games layout and its
  # documentation files, which are written here.
  list(TRANSFORM CPACK_INSTALL_CMAKE_PROJECTS REPLACE "^ALL$" "deb")

  set(deb "${CPACK_QUORVANE_BINARY_DIR}/deb")
  file(MAKE_DIRECTORY "${deb}")

  # The machine-readable copyright file, from LICENSE: its holder, and its
  # text indented by one space with a blank line as " .".
  file(READ "${CPACK_QUORVANE_SOURCE_DIR}/LICENSE" licence)
  if(NOT licence MATCHES
      "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE is not MIT's text with one copyright line")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(REPLACE "\n\n" "\n.\n" licence "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " licence "${licence}")
  file(WRITE "${deb}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quorvane

Files: *
Copyright: ${holder}
License: Expat
 ${licence}
")

  # A native package's changelog; what changed is in CHANGELOG.md.
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${deb}/changelog"
"quorvane (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Quorvane ${CPACK_PACKAGE_VERSION}: what changed is in CHANGELOG.md in the sources.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
  execute_process(COMMAND "${CPACK_QUORVANE_GZIP}" -9nf changelog
    WORKING_DIRECTORY "${deb}" COMMAND_ERROR_IS_FATAL ANY)
endif()
