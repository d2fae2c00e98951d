# Installs the build into a fresh prefix, checks that the program, its man
# page and the sample decks land where GNUInstallDirs puts them, and that the
# page renders without a warning. Run with cmake -P; the caller passes
# BUILD_DIR, CONFIG, PREFIX, SOURCE_DIR, PROGRAM (file name), EMULATOR
# (may be empty), BINDIR, MANDIR and DATADIR.

function(expect_same installed source)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${installed}" "${source}"
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${installed} missing or not a copy of ${source}")
  endif()
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}"
          --prefix "${PREFIX}"
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed: ${failed}")
endif()

# Running it proves the installed file is the program and starts on its
# own. With no input the run ends at the first prompt.
set(program "${PREFIX}/${BINDIR}/${PROGRAM}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "${program} is not installed")
endif()
set(noInput "${PREFIX}-empty-input")
file(WRITE "${noInput}" "")
execute_process(
  COMMAND ${EMULATOR} "${program}"
  INPUT_FILE "${noInput}"
  RESULT_VARIABLE status OUTPUT_VARIABLE transcript ERROR_VARIABLE errors)
file(REMOVE "${noInput}")
string(REPLACE "\r\n" "\n" transcript "${transcript}")
set(expected "Quorvane 1.1\n\nMishra's deck:   --Deck not found\n")
if(NOT status EQUAL 0 OR NOT transcript STREQUAL expected OR errors)
  message(FATAL_ERROR "installed program ran with status ${status}, "
          "output:\n${transcript}\nerrors:\n${errors}")
endif()

set(page "${PREFIX}/${MANDIR}/man1/quorvane.1")
expect_same("${page}" "${SOURCE_DIR}/man/quorvane.1")
foreach(deck mishra.txt short.txt urza.txt)
  expect_same("${PREFIX}/${DATADIR}/quorvane/decks/${deck}"
              "${SOURCE_DIR}/decks/${deck}")
endforeach()

# Looked up here, not at configure time, so installing groff later counts.
find_program(GROFF groff)
if(NOT GROFF)
  message("SKIPPED: no groff to render the man page")
  return()
endif()
execute_process(
  COMMAND "${GROFF}" -man -Tutf8 -ww "${page}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
if(failed OR warnings OR NOT rendered MATCHES "Quorvane 1\\.1")
  message(FATAL_ERROR "man page renders with status ${failed}:\n${warnings}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
