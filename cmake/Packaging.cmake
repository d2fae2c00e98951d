# Install layout for the target platform and its packages: the tarball of
# the plain prefix layout that cmake --install makes, or the flat zip for
# Windows (cmake --build <tree> --target package, cmake/Archive.cmake), and
# the .deb in Debian's games layout, which debhelper makes (--target deb).
# Every package holds the program stripped, has its SHA-256 beside it, and
# is the same byte for byte from one commit (see cmake/SourceDate.cmake).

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
    # The notice's offer names whom to ask, the .deb's maintainer.
    set(control ${PROJECT_SOURCE_DIR}/packaging/debian/control)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${control})
    file(STRINGS ${control} QUORVANE_MAINTAINER REGEX "^Maintainer: "
      LIMIT_COUNT 1)
    string(REPLACE "Maintainer: " "" QUORVANE_MAINTAINER
      "${QUORVANE_MAINTAINER}")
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
  # same with Debian's games folders (packaging/debian/rules).
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvane.6.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${QUORVANE_DECK_FILES}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/decks)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(QUORVANE_PACKAGE_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  # The .deb: the deb target runs debhelper on packaging/debian
  # (cmake/Deb.cmake). A cross build's is for the compiler's target, by
  # dpkg's name for it (arm64 for aarch64-linux-gnu); its Depends, like a
  # native one's, comes from dpkg-shlibdeps, which finds the target's
  # libraries only as Debian's own packages of that architecture install
  # them (libc6:arm64 and so on), not in the cross compiler's tree.
  set(QUORVANE_DEB_ARCH "")
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
      OUTPUT_VARIABLE QUORVANE_TRIPLE OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    find_program(QUORVANE_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
    execute_process(
      COMMAND ${QUORVANE_DPKG_ARCHITECTURE} --host-type ${QUORVANE_TRIPLE}
              --query DEB_HOST_ARCH
      OUTPUT_VARIABLE QUORVANE_DEB_ARCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    # "arm" is every 32-bit ARM: the tarball is named by its ABI too.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm" AND NOT QUORVANE_STATIC)
      set(QUORVANE_PACKAGE_NAME Linux-${QUORVANE_DEB_ARCH})
    endif()
  endif()
  # The tarball of a static tree serves every Linux of its processor; its
  # .deb is dynamic all the same, as Debian expects: debhelper builds it in
  # a tree of its own.
  if(QUORVANE_STATIC)
    quorvane_static_notices()
    set(QUORVANE_PACKAGE_NAME ${QUORVANE_PACKAGE_NAME}-static)
  endif()
  # Debian's armhf is ARMv7, Raspberry Pi OS's ARMv6 under the same name: a
  # dynamic armhf .deb would install on a Raspberry Pi Zero or 1 and die
  # there. So the one 32-bit ARM .deb is the static armel tree's, for armhf,
  # holding the static ARMv6 program (packaging/debian/rules' profile
  # pkg.quorvane.armv6), which runs on both; the dynamic trees make none.
  set(QUORVANE_DEB_PROFILES "")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    if(QUORVANE_STATIC AND QUORVANE_DEB_ARCH STREQUAL "armel")
      set(QUORVANE_DEB_ARCH armhf)
      set(QUORVANE_DEB_PROFILES pkg.quorvane.armv6)
    else()
      set(QUORVANE_DEB_ARCH "")
    endif()
  endif()
  if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "arm" OR QUORVANE_DEB_ARCH)
    add_custom_target(deb
      COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
        -D DEB_DIR=${CMAKE_CURRENT_BINARY_DIR}/deb-source
        -D VERSION=${PROJECT_VERSION} -D ARCH=${QUORVANE_DEB_ARCH}
        -D PROFILES=${QUORVANE_DEB_PROFILES}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Deb.cmake
      VERBATIM)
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
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
    -D TREE=${CMAKE_CURRENT_BINARY_DIR}
    -D PACKAGE=${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-${QUORVANE_PACKAGE_NAME}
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
endif()
