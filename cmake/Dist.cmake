# The source release: writes TARBALL, the files of the commit checked out in
# SOURCE_DIR under one top folder NAME/, and TARBALL.sha256 beside it. git
# archive takes only what the commit holds, so no build tree can go in; it
# gives every entry the commit time, fixed owners and, with the pinned
# tar.umask, 0644 files and 0755 folders and scripts; it writes that time into
# cmake/source-date (.gitattributes) to date the packages built from the
# release. gzip -n adds no time of its own, so one commit makes one tarball.
# Run with cmake -P by the dist target; the caller sets SOURCE_DIR, GZIP,
# NAME and TARBALL.

get_filename_component(tarballName "${TARBALL}" NAME)
file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR)
include("${SOURCE_DIR}/cmake/SourceDate.cmake")
# An exported release stays the release it is, even where a packaging
# repository has committed it; and sources unpacked inside another repository
# are at no commit of this project's.
quorvane_release_date("${SOURCE_DIR}" released)
if(released)
  message(FATAL_ERROR "dist makes the source release from a git clone of "
    "Quorvane; ${SOURCE_DIR} is an exported release already "
    "(cmake/source-date records its date), whatever repository holds it")
endif()
quorvane_own_repository("${SOURCE_DIR}" ours)
if(NOT ours)
  message(FATAL_ERROR "dist makes the source release from a git clone of "
    "Quorvane, with git; ${SOURCE_DIR} is not the top of one")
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

# git archive compresses through the command it is given.
execute_process(
  COMMAND ${ours} -c "tar.tar.gz.command=\"${GZIP}\" -9n"
          archive --format=tar.gz "--prefix=${NAME}/" -o "${TARBALL}.part"
          ${commit}
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${TARBALL}.part" "${TARBALL}")
file(SHA256 "${TARBALL}" sum)
# sha256sum's own format, so that sha256sum -c reads it.
file(WRITE "${TARBALL}.sha256" "${sum}  ${tarballName}\n")
message(STATUS "${tarballName}: commit ${commit}, SHA-256 ${sum}")
