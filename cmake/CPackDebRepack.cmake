# Run by cpack after it makes each package (CPACK_POST_BUILD_SCRIPTS), before
# it writes the checksum.
#
# CPack's .deb keeps two things of the machine that made it: the modes of its
# ar members follow the umask, and Installed-Size adds up directories at the
# size their file system gives them. dpkg-deb builds the package again from
# its own contents, with fixed member modes and every time the
# SOURCE_DATE_EPOCH that cmake/CPackProjectConfig.cmake set, and the size is
# counted as dpkg-gencontrol counts it: KiB per file rounded up, one per
# directory.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(QUORVANE_DPKG_DEB dpkg-deb REQUIRED)

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${QUORVANE_DPKG_DEB}" --raw-extract "${deb}" "${tree}"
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
            --build "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
