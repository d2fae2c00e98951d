# The source release: writes TARBALL, the files of the commit checked out in
# SOURCE_DIR under one top folder NAME/, and TARBALL.sha256 beside it. Only
# what the commit holds goes in, so no build tree can; git archive gives every
# entry the commit's time and fixed modes and owners, and writes that time
# into cmake/source-date (.gitattributes) to date the packages built from the
# release. gzip -n adds no time of its own, so one commit makes one tarball.
# Run with cmake -P by the dist target; the caller sets SOURCE_DIR, GIT, GZIP,
# NAME and TARBALL.

if(NOT GIT)
  message(FATAL_ERROR "dist needs git, to take the sources of a commit")
endif()
get_filename_component(tarballName "${TARBALL}" NAME)
file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR)
# Only this project's own repository: sources unpacked inside another one
# are not at a commit of it.
include("${SOURCE_DIR}/cmake/SourceDate.cmake")
quorvane_own_repository("${SOURCE_DIR}" "${GIT}" ours)
if(NOT ours)
  message(FATAL_ERROR "dist makes the source release from a git clone of "
    "Quorvane; ${SOURCE_DIR} is not the top of one")
endif()

execute_process(COMMAND ${ours} rev-parse HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${ours} status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
if(NOT changed STREQUAL "")
  message(WARNING "Changes not committed (git status) stay out of "
    "${tarballName}, which holds commit ${commit}")
endif()

execute_process(
  COMMAND ${ours} archive --format=tar "--prefix=${NAME}/" ${commit}
  COMMAND "${GZIP}" -9n
  OUTPUT_FILE "${TARBALL}.part"
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE "${TARBALL}.part")
  message(FATAL_ERROR "git archive | gzip failed: ${results}")
endif()
file(RENAME "${TARBALL}.part" "${TARBALL}")
file(SHA256 "${TARBALL}" sum)
# sha256sum's own format, so that sha256sum -c reads it.
file(WRITE "${TARBALL}.sha256" "${sum}  ${tarballName}\n")
message(STATUS "${tarballName}: commit ${commit}, SHA-256 ${sum}")
