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
#
# DEB: CPack gives the .deb's ar members the modes the umask left and counts
# each directory in Installed-Size at the size its file system gives it, so
# dpkg-deb builds it again from its own contents, with fixed member modes and
# the size counted as dpkg-gencontrol counts it: KiB per file rounded up and
# one per directory.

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
  return()
elseif(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(QUORVANE_DPKG_DEB dpkg-deb REQUIRED)

foreach(debPackage IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${debPackage}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(
    COMMAND "${QUORVANE_DPKG_DEB}" --raw-extract "${debPackage}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}"
    "${tree}/*")
  set(size 1)  # ./, the top folder, which dpkg counts as every other.
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_DIRECTORY "${tree}/${entry}")
      math(EXPR size "${size} + 1")
    else()
      file(SIZE "${tree}/${entry}" bytes)
      math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n"
    control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  execute_process(
    COMMAND "${QUORVANE_DPKG_DEB}" --root-owner-group -Zgzip -z9
            --build "${tree}" "${debPackage}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
