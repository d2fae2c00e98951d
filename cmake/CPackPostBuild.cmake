# Run by cpack after it makes each package (CPACK_POST_BUILD_SCRIPTS), before
# it writes the checksum, to take out of the package what CPack takes from
# the machine that made it; every time stays the SOURCE_DATE_EPOCH that
# cmake/CPackProjectConfig.cmake set.
#
# TGZ: CPack's archive writer lists the staged tree in the order the file
# system gives it, and before CMake 4.3 (CPACK_ARCHIVE_UID) with the uid of
# whoever made it, so GNU tar makes the tarball again, in name order and
# owned by root.
#
# ZIP: the same order, but it stays CPack's: cmake's zip writer sets every
# time it stores (modification, access, change) to SOURCE_DATE_EPOCH, which
# zip(1) would not. Before CMake 4.3 it has the maker's uid and gid in each
# entry's Unix extra field ("ux"), which perl makes root's, in place.


if(CPACK_GENERATOR STREQUAL "TGZ")
  find_program(QUORVANE_TAR NAMES gtar tar REQUIRED)
  file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE
    "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
  # CMake 4 writes the package inside the staged tree: it is no staged file.
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(RELATIVE_PATH inside "${CPACK_TEMPORARY_DIRECTORY}" "${package}")
    list(REMOVE_ITEM staged "${inside}")
  endforeach()
  list(SORT staged)
  foreach(tgz IN LISTS CPACK_PACKAGE_FILES)
    string(REGEX REPLACE "[.]gz$" "" tar "${tgz}")
    execute_process(
      COMMAND "${QUORVANE_TAR}" --create --file "${tar}" --format=gnu
              --no-recursion --owner=0 --group=0 --numeric-owner
              "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
              -C "${CPACK_TEMPORARY_DIRECTORY}" ${staged}
      COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${CPACK_QUORVANE_GZIP}" -9nf "${tar}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  return()
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  if(CMAKE_VERSION VERSION_LESS 4.3 AND CMAKE_HOST_UNIX)
    find_program(QUORVANE_PERL perl REQUIRED)
    execute_process(
      COMMAND "${QUORVANE_PERL}" -0777 -pi -e
        "s/ux\\x0b\\x00\\x01\\x04.{4}\\x04.{4}/ux\\x0b\\x00\\x01\\x04\\0\\0\\0\\0\\x04\\0\\0\\0\\0/gs"
        ${CPACK_PACKAGE_FILES}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()
