# The package target: PACKAGE, the tarball (.tar.gz) or the zip of what
# cmake --install of TREE installs, stripped, with PACKAGE.sha256 beside it;
# the tarball's under one folder named as it is, as downloaded console tools
# unpack, so that unpacking changes nothing the user has and removing it is
# one rm -r (the zip is unpacked into a folder of the user's choice),
# by the reproducible-builds recipe: names in byte order, every time
# SOURCE_DATE_EPOCH (cmake/SourceDate.cmake), owner root, no field of the
# machine that made it. CPack's archive writers follow the file system's
# order, and before CMake 4.3 keep the maker's uid. Run with cmake -P; the
# caller sets SOURCE_DIR, TREE, PACKAGE and, for a static tarball, whether
# its notice names a maintainer (FOR_RELEASE).

include("${SOURCE_DIR}/cmake/SourceDate.cmake")
quorvane_set_source_date("${SOURCE_DIR}")
get_filename_component(name "${PACKAGE}" NAME)
set(stage "${PACKAGE}.stage")
set(prefix "${stage}")
if(name MATCHES "^(.*)[.]tar[.]gz$")
  set(prefix "${stage}/${CMAKE_MATCH_1}")
endif()
file(REMOVE_RECURSE "${stage}" "${PACKAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${TREE}" --strip
  --prefix "${prefix}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${stage}"
  "${stage}/*")
list(SORT entries)
list(JOIN entries "\n" list)
file(WRITE "${stage}.list" "${list}\n")

if(name MATCHES "[.]zip$")
  # zip stores each file's own time, as local time: -X leaves out the
  # extra fields (uid, gid and Unix times).
  find_program(TOUCH touch REQUIRED)
  find_program(ZIP zip REQUIRED)
  execute_process(COMMAND "${TOUCH}" -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${entries}
    WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
    "${ZIP}" -q -X -9 "${PACKAGE}" -@
    INPUT_FILE "${stage}.list" WORKING_DIRECTORY "${stage}"
    COMMAND_ERROR_IS_FATAL ANY)
else()
  find_program(TAR NAMES gtar tar REQUIRED)
  find_program(GZIP gzip REQUIRED)
  string(REGEX REPLACE "[.]gz$" "" tar "${PACKAGE}")
  execute_process(COMMAND "${TAR}" --create --file "${tar}" --format=gnu
    --no-recursion --owner=0 --group=0 --numeric-owner
    "--mtime=@$ENV{SOURCE_DATE_EPOCH}" -C "${stage}" -T "${stage}.list"
    COMMAND_ERROR_IS_FATAL ANY)
  # -n: the gzip header holds no time or name of its own.
  execute_process(COMMAND "${GZIP}" -9nf "${tar}" COMMAND_ERROR_IS_FATAL ANY)
endif()
file(REMOVE_RECURSE "${stage}" "${stage}.list")
file(SHA256 "${PACKAGE}" sum)
# sha256sum's own format, so that sha256sum -c reads it.
file(WRITE "${PACKAGE}.sha256" "${sum}  ${name}\n")
message(STATUS "${name}: SHA-256 ${sum}")
if(DEFINED FOR_RELEASE AND NOT FOR_RELEASE)
  message(WARNING "Not for release: QUORVANE_MAINTAINER is not set, so the "
    "written offer in ${name} names no one to ask (\"Name <address>\")")
endif()
