# Install layout for the target platform and the packages CPack makes from it
# (cmake --build <tree> --target package): a .deb and a tarball of the Unix
# tree, a flat zip for Windows. Every package holds the program stripped.

set(QUORVANE_DECK_FILES decks/mishra.txt decks/short.txt decks/urza.txt)

if(WIN32)
  # Unpacked into a folder of the user's choice and started from there: the
  # program at the top, the decks beside it, a README Notepad shows, and no
  # man page. Text files get CR-LF: Notepad before Windows 10 shows a file
  # of bare line feeds as one line.
  configure_file(README.md README.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS quorvane RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  foreach(deck ${QUORVANE_DECK_FILES})
    configure_file(${deck} ${deck} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${deck} DESTINATION decks)
  endforeach()
  set(CPACK_GENERATOR ZIP)
else()
  include(GNUInstallDirs)
  # Compressed as Debian wants man pages; -n leaves the build's time out, so
  # one page always makes the same file.
  find_program(QUORVANE_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT quorvane.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy
      ${CMAKE_CURRENT_SOURCE_DIR}/man/quorvane.1 quorvane.1
    COMMAND ${QUORVANE_GZIP} -9nf quorvane.1
    DEPENDS man/quorvane.1
    COMMENT "Compressing the man page")
  add_custom_target(quorvane_man ALL DEPENDS quorvane.1.gz)
  install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvane.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${QUORVANE_DECK_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/decks)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()

# Name and version come from project().
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "deck reader and traced shuffler for two card players")
set(CPACK_PACKAGE_DESCRIPTION
  "Two players each keep a deck in a text file, a card name on every line.
Quorvane asks for the two files in turn, prints each card, warns about a
deck below 40 cards and then shuffles it, printing every step at a steady
pace. Three sample decks come with it.")
if(NOT DEFINED CPACK_PACKAGE_CONTACT)
  set(CPACK_PACKAGE_CONTACT "The Quorvane project")
endif()
set(CPACK_STRIP_FILES ON)
# Unpacked into a prefix or a folder as it stands, without a second folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Needs dpkg-shlibdeps (dpkg-dev) and file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
