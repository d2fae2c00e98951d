# Install layout for the target platform and its packages: the tarball of
# the plain prefix layout that cmake --install makes, or the flat zip for
# Windows (cmake --build <tree> --target package, cmake/Archive.cmake); the
# source release (--target dist) and Debian's source package of it
# (--target source-package), from which sbuild makes the .debs in Debian's
# games layout (debian/rules). Every package holds the program stripped,
# has its SHA-256 beside it, and is the same byte for byte from one commit
# (see cmake/SourceDate.cmake).

# The maintainer of record, "Name <address>" as Debian's Maintainer field
# has it: the static notices' written offer names them, and the source
# package's control, changelog and copyright. Without one, the packages
# that would name them say, on their last lines, that they are not for
# release.
set(QUORVANE_MAINTAINER "$ENV{QUORVANE_MAINTAINER}" CACHE STRING
  "The maintainer of record of the packages made here: Name <address>")
if(QUORVANE_MAINTAINER AND
    NOT QUORVANE_MAINTAINER MATCHES "^[^<>,]*[^<>, ] <[^<>, ]+@[^<>, ]+>$")
  message(FATAL_ERROR "QUORVANE_MAINTAINER is \"${QUORVANE_MAINTAINER}\"; "
    "Debian's Maintainer form is \"Name <address>\"")
endif()

set(QUORVANE_DECK_FILES decks/mishra.txt decks/short.txt decks/urza.txt)

# Implicitly made directories would otherwise take their mode from the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # Unpacked into a folder of the user's choice and started from there: the
  # program at the top, the decks beside it, and texts that Notepad shows:
  # a README of its own, the manual, the changelog and the licence.
  # Text files get CR-LF: Notepad before Windows 10 shows a file of bare line
  # feeds as one line.
  find_program(QUORVANE_GROFF groff REQUIRED)
  set(QUORVANE_WINDOWS_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/README.txt
    ${CMAKE_CURRENT_BINARY_DIR}/MANUAL.txt
    ${CMAKE_CURRENT_BINARY_DIR}/CHANGELOG.txt)
  add_custom_command(OUTPUT ${QUORVANE_WINDOWS_TEXTS}
    COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
      -D VERSION=${PROJECT_VERSION} -D GROFF=${QUORVANE_GROFF}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/WindowsTexts.cmake
    DEPENDS CHANGELOG.md man/quorvane.6 cmake/README.txt.in
      cmake/WindowsTexts.cmake cmake/Documents.cmake
    COMMENT "Writing the zip's README, manual and changelog")
  add_custom_target(quorvane_windows_texts ALL
    DEPENDS ${QUORVANE_WINDOWS_TEXTS})
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS quorvane RUNTIME DESTINATION .)
  install(FILES ${QUORVANE_WINDOWS_TEXTS}
    ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  foreach(deck ${QUORVANE_DECK_FILES})
    configure_file(${deck} ${deck} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${deck} DESTINATION decks)
  endforeach()
  set(QUORVANE_PACKAGE_NAME win64.zip)
else()
  include(GNUInstallDirs)
  # Compressed as Debian wants man pages; -n leaves the build's time out, so
  # one page always makes the same file.
  find_program(QUORVANE_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT quorvane.6.gz
    COMMAND ${CMAKE_COMMAND} -E copy
      ${CMAKE_CURRENT_SOURCE_DIR}/man/quorvane.6 quorvane.6
    COMMAND ${QUORVANE_GZIP} -9nf quorvane.6
    DEPENDS man/quorvane.6
    COMMENT "Compressing the man page")
  add_custom_target(quorvane_man ALL DEPENDS quorvane.6.gz)

  # cmake --install --strip runs plain strip, which leaves the compiler's
  # identification in .comment, read by nothing at run time; dh_strip
  # removes it from the .deb's program, this from the tarballs'.
  install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvane\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

  # A static program carries the C library and the GCC runtime: their
  # licences and copyright notices, the exact source the C library was built
  # from, and the program's own object files, to link it again with a
  # changed C library (the LGPL's terms), go with it into the tarball. The
  # libraries are known by the Debian packages that hold the compiler's
  # copies.
  # Sets <out> to the Debian package that holds <file>, as dpkg names it
  # (with its architecture where it has one); stops, saying that <what>,
  # where none does.
  function(quorvane_owner file out what)
    execute_process(COMMAND ${QUORVANE_DPKG_QUERY} --search "${file}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT owner MATCHES "^([^ ,]+): ")
      message(FATAL_ERROR "QUORVANE_STATIC: no Debian package holds "
        "${file}, so ${what}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endfunction()
  function(quorvane_static_notices)
    find_program(QUORVANE_DPKG_QUERY dpkg-query REQUIRED)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
      OUTPUT_VARIABLE QUORVANE_TRIPLE OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    foreach(library libc libstdc++)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}.a
        OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
      file(REAL_PATH "${file}" file)
      quorvane_owner("${file}" package "its licence and source cannot be named")
      string(REGEX REPLACE ":.*" "" docs "/usr/share/doc/${package}")
      set(${library}_copyright ${docs}/copyright)
      if(library STREQUAL "libc")
        execute_process(COMMAND ${QUORVANE_DPKG_QUERY} --show
          "--showformat=\${Version} \${source:Package} \${source:Version}"
          ${package}
          OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE " " ";" fields "${fields}")
        list(GET fields 0 QUORVANE_LIBC_VERSION)
        list(GET fields 1 QUORVANE_LIBC_SOURCE)
        list(GET fields 2 QUORVANE_LIBC_SOURCE_VERSION)
        # A native build's libc6-dev:amd64 is named as apt names it.
        string(REGEX REPLACE ":.*" "" QUORVANE_LIBC_PACKAGE ${package})
        # Its changelog opens with the glibc release it was built from.
        execute_process(COMMAND ${QUORVANE_GZIP} -dc ${docs}/changelog.Debian.gz
          OUTPUT_VARIABLE changelog COMMAND_ERROR_IS_FATAL ANY)
        if(NOT changelog MATCHES "^(glibc) \\(([^)]+)\\)")
          message(FATAL_ERROR "QUORVANE_STATIC: ${docs}/changelog.Debian.gz "
            "names no glibc release")
        endif()
        set(QUORVANE_GLIBC "glibc ${CMAKE_MATCH_2}")
        # A native build's library is glibc's own package: one source.
        set(QUORVANE_LIBC_SOURCES
          "${QUORVANE_LIBC_SOURCE}=${QUORVANE_LIBC_SOURCE_VERSION}")
        if(NOT QUORVANE_LIBC_SOURCE STREQUAL "glibc")
          string(APPEND QUORVANE_LIBC_SOURCES " glibc=${CMAKE_MATCH_2}")
        endif()
      endif()
    endforeach()
    # The offer names whom to ask: the maintainer of record, or debian/'s
    # placeholder in a tarball that is not for release.
    if(NOT QUORVANE_MAINTAINER)
      set(QUORVANE_MAINTAINER "Quorvane maintainers <quorvane@example.invalid>")
    endif()
    set(QUORVANE_RELINK_DIR ${CMAKE_INSTALL_LIBDIR}/quorvane)
    # The notice's relink command names the compiler by the target's triple,
    # which a native build's plain c++ is too, and its Debian package.
    set(QUORVANE_COMPILER ${QUORVANE_TRIPLE}-g++)
    find_program(QUORVANE_COMPILER_PATH ${QUORVANE_COMPILER} REQUIRED
      NO_CMAKE_FIND_ROOT_PATH)
    quorvane_owner("${QUORVANE_COMPILER_PATH}" QUORVANE_COMPILER_PACKAGE
      "the notice cannot name it")
    string(REGEX REPLACE ":.*" "" QUORVANE_COMPILER_PACKAGE
      ${QUORVANE_COMPILER_PACKAGE})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/LIBRARIES.in LIBRARIES @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LIBRARIES
      DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES /usr/share/common-licenses/LGPL-2.1 ${libc_copyright}
      DESTINATION ${CMAKE_INSTALL_DOCDIR}/glibc)
    install(FILES ${libstdc++_copyright}
      DESTINATION ${CMAKE_INSTALL_DOCDIR}/gcc)
    install(FILES $<TARGET_OBJECTS:quorvane> DESTINATION ${QUORVANE_RELINK_DIR})
    install(TARGETS quorvane_core ARCHIVE DESTINATION ${QUORVANE_RELINK_DIR})
    # The source packages the notice names, for the release to offer beside
    # the tarball: cmake/Sources.cmake.
    string(REPLACE " " "," sources "${QUORVANE_LIBC_SOURCES}")
    add_custom_target(sources
      COMMAND ${CMAKE_COMMAND} -D SOURCES=${sources}
        -D DIR=${CMAKE_CURRENT_BINARY_DIR}/sources
        -P ${PROJECT_SOURCE_DIR}/cmake/Sources.cmake
      VERBATIM)
  endfunction()

  # The plain layout under any prefix, the tarball's; the .deb's is the
  # same with Debian's games folders (debian/rules).
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvane.6.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${QUORVANE_DECK_FILES}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/decks)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(QUORVANE_PACKAGE_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    # "arm" is every 32-bit ARM: the tarball is named by its ABI too.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
      OUTPUT_VARIABLE QUORVANE_TRIPLE OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    find_program(QUORVANE_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
    execute_process(
      COMMAND ${QUORVANE_DPKG_ARCHITECTURE} --host-type ${QUORVANE_TRIPLE}
              --query DEB_HOST_ARCH
      OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      COMMAND_ERROR_IS_FATAL ANY)
    if(NOT QUORVANE_STATIC)
      set(QUORVANE_PACKAGE_NAME Linux-${arch})
    endif()
  endif()
  # The tarball of a static tree serves every Linux of its processor.
  if(QUORVANE_STATIC)
    quorvane_static_notices()
    set(QUORVANE_PACKAGE_NAME ${QUORVANE_PACKAGE_NAME}-static)
  endif()
endif()

# The tarball or the zip: cmake/Archive.cmake. The version comes from
# project(), like the banner's.
if(NOT WIN32)
  string(APPEND QUORVANE_PACKAGE_NAME .tar.gz)
endif()
# CMake keeps the name for CPack while a tree holds CPack's configuration,
# as trees that CPack made these packages in before do.
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/CPackConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/CPackSourceConfig.cmake)
# A static tarball's notice names the maintainer.
set(QUORVANE_FOR_RELEASE "")
if(QUORVANE_STATIC)
  if(QUORVANE_MAINTAINER)
    set(QUORVANE_FOR_RELEASE -D FOR_RELEASE=ON)
  else()
    set(QUORVANE_FOR_RELEASE -D FOR_RELEASE=OFF)
  endif()
endif()
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
    -D TREE=${CMAKE_CURRENT_BINARY_DIR}
    -D PACKAGE=${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-${QUORVANE_PACKAGE_NAME}
    ${QUORVANE_FOR_RELEASE}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Archive.cmake
  VERBATIM)
# What the install rules install.
if(WIN32)
  add_dependencies(package quorvane quorvane_windows_texts)
else()
  add_dependencies(package quorvane quorvane_man)
endif()

if(NOT WIN32)
  # The source release, as distributions start from it: cmake/Dist.cmake.
  set(QUORVANE_DIST ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
      -D GZIP=${QUORVANE_GZIP}
      -D NAME=${PROJECT_NAME}-${PROJECT_VERSION} -D TARBALL=${QUORVANE_DIST}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Dist.cmake
    BYPRODUCTS ${QUORVANE_DIST} ${QUORVANE_DIST}.sha256
    VERBATIM)
  # Debian's source package of that release, from which sbuild builds every
  # architecture's .deb: cmake/SourcePackage.cmake.
  add_custom_target(source-package
    COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
      -D DIST=${QUORVANE_DIST} -D VERSION=${PROJECT_VERSION}
      -D DIR=${CMAKE_CURRENT_BINARY_DIR}/source-package
      -D MAINTAINER=${QUORVANE_MAINTAINER}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/SourcePackage.cmake
    VERBATIM)
  add_dependencies(source-package dist)
endif()
