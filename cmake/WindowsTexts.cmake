# Writes the texts of the Windows zip into the current directory, for
# Notepad: README.txt, the introduction and the "On Windows" section of
# README.md set in cmake/README.txt.in; MANUAL.txt, the man page as groff
# renders it for a terminal; CHANGELOG.txt, a copy of CHANGELOG.md. Each
# gets CR-LF line ends, which Notepad before Windows 10 needs to show lines,
# and a UTF-8 byte order mark, without which it takes UTF-8 for the ANSI
# code page. Run with cmake -P; the caller passes SOURCE_DIR, VERSION and
# GROFF.

function(write_windows_text name text)
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 bom)
  file(WRITE "${name}" "${bom}${text}")
endfunction()

# Returns in out the text of readme from the end of the first begin to the
# next end, or to its end, without the white space around it.
function(readme_part out readme begin end)
  string(FIND "${readme}" "${begin}" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "README.md has no \"${begin}\"")
  endif()
  string(LENGTH "${begin}" length)
  math(EXPR from "${from} + ${length}")
  string(SUBSTRING "${readme}" ${from} -1 rest)
  string(FIND "${rest}" "${end}" to)  # -1, the rest, when there is none.
  string(SUBSTRING "${rest}" 0 ${to} part)
  string(STRIP "${part}" part)
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

# file(READ) drops the carriage return before a line feed, so each text
# reads the same on any checkout.
file(READ "${SOURCE_DIR}/README.md" readme)
readme_part(INTRO "${readme}" "# Quorvane\n" "\n## ")
readme_part(WINDOWS "${readme}" "\n## On Windows\n" "\n## ")
configure_file("${SOURCE_DIR}/cmake/README.txt.in" README.txt.lf @ONLY)
file(READ README.txt.lf text)
file(REMOVE README.txt.lf)
write_windows_text(README.txt "${text}")

# -P-cbu: plain letters, neither the escapes of a terminal's bold and
# underline nor backspaced overstrikes; -rHY=0: no word is broken at a line's
# end. Hyphens and minus signs become ASCII ones, which any font shows and a
# command copied from the page needs.
execute_process(
  COMMAND "${GROFF}" -man -Tutf8 -P-cbu -rHY=0 "${SOURCE_DIR}/man/quorvane.6"
  RESULT_VARIABLE failed OUTPUT_VARIABLE manual)
if(failed)
  message(FATAL_ERROR "groff could not render the man page: ${failed}")
endif()
string(REPLACE "‐" "-" manual "${manual}")
string(REPLACE "−" "-" manual "${manual}")
string(ASCII 8 backspace)
string(ASCII 27 escape)
if(manual MATCHES "[${backspace}${escape}]")
  message(FATAL_ERROR "groff left terminal control codes in the manual")
endif()
write_windows_text(MANUAL.txt "${manual}")

file(READ "${SOURCE_DIR}/CHANGELOG.md" changelog)
write_windows_text(CHANGELOG.txt "${changelog}")
