# Run by cpack after it makes each package (CPACK_POST_BUILD_SCRIPTS), before
# it writes the checksum, to take out of the package what CPack takes from
# the machine that made it; every time stays the SOURCE_DATE_EPOCH that
# cmake/CPackProjectConfig.cmake set.
#
# The tarball lists its entries in the order the file system lists the
# staged tree, which differs between file systems: GNU tar makes it again, in
# name order. (The zip has the same order, but cmake's own zip writer stores
# each file's access and change times, so it stays CPack's.)
#
# The modes of the .deb's ar members follow the umask, and its
# Installed-Size adds up directories at the size their file system gives
# them: dpkg-deb builds it again from its own contents, with fixed member
# modes, and the size is counted as dpkg-gencontrol counts it, KiB per file
# rounded up and one per directory.

if(CPACK_GENERATOR STREQUAL "TGZ")
  find_program(QUORVANE_TAR NAMES gtar tar REQUIRED)
  file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE
    "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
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
  set(size 0)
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

  # Unpacking applied the umask to what it made.
  execute_process(COMMAND chmod -R go-w "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND "${QUORVANE_DPKG_DEB}" --root-owner-group -Zgzip -z9
            --build "${tree}" "${debPackage}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
