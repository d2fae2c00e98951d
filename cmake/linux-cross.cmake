# Cross build for Linux on another processor with Debian's cross compilers
# (package g++-<triple>), the target named by its GNU triple:
#   cmake -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#     -DQUORVANE_TARGET=aarch64-linux-gnu
# The tests start each program of the target through
# CMAKE_CROSSCOMPILING_EMULATOR, so no binfmt_misc handler is needed: qemu's
# user-mode emulation (qemu-user-static) for a foreign processor, and the
# target's own loader for one this machine runs (i686 on x86-64). Where none
# is found, QUORVANE_EMULATOR_NAMES says what was looked for.
set(QUORVANE_TARGET "" CACHE STRING
  "GNU triple of the target, as aarch64-linux-gnu")
if(QUORVANE_TARGET STREQUAL "")
  message(FATAL_ERROR "Set QUORVANE_TARGET to the target's triple")
endif()
# try_compile's projects read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_TARGET
  QUORVANE_STATIC)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${QUORVANE_TARGET}")

set(CMAKE_C_COMPILER ${QUORVANE_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVANE_TARGET}-g++)

# Debian's cross packages put the target's libraries here.
set(QUORVANE_SYSROOT /usr/${QUORVANE_TARGET})
set(CMAKE_FIND_ROOT_PATH ${QUORVANE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program runs with the cross compiler's own copies of the target's
# libraries, never with those that Debian's packages of the target's
# architecture install (as making a .deb needs): the loader would take them
# from its cache, and a C library from another build than its loader hangs
# in forked children.
#
# qemu-i386 hangs in forked children too, and most x86-64 kernels run i686
# code themselves: the target's loader starts the program, with the target's
# libraries, which are not where the host's loader looks.
# A static program needs no loader: setarch starts it as a 32-bit system
# would, uname saying i686.
# Some x86-64 kernels run no 32-bit code (a virtual machine's, or one
# built without it): the target's loader, an i686 program, shows which.
set(QUORVANE_RUNS_I686 OFF)
if(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64"
    AND CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  file(GLOB QUORVANE_LOADER ${QUORVANE_SYSROOT}/lib/ld-linux*.so.*)
  if(QUORVANE_LOADER)
    execute_process(COMMAND ${QUORVANE_LOADER} --version
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed)
      set(QUORVANE_RUNS_I686 ON)
    endif()
  endif()
endif()
if(QUORVANE_RUNS_I686 AND QUORVANE_STATIC)
  set(QUORVANE_EMULATOR_NAMES setarch)
  find_program(QUORVANE_SETARCH setarch NO_CMAKE_FIND_ROOT_PATH)
  if(QUORVANE_SETARCH)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_SETARCH} i686)
  endif()
elseif(QUORVANE_RUNS_I686)
  set(QUORVANE_EMULATOR_NAMES ${QUORVANE_SYSROOT}/lib/ld-linux*.so.*)
  if(QUORVANE_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_LOADER}
      --library-path ${QUORVANE_SYSROOT}/lib)
  endif()
else()
  # qemu names PowerPC "ppc" (Debian's qemu-ppc64le-static for
  # powerpc64le-linux-gnu); elsewhere its name is the triple's.
  string(REGEX REPLACE "^powerpc" "ppc" QUORVANE_QEMU_CPU
    "${CMAKE_SYSTEM_PROCESSOR}")
  # Every 32-bit x86 is qemu's i386.
  string(REGEX REPLACE "^i[3-6]86$" "i386" QUORVANE_QEMU_CPU
    "${QUORVANE_QEMU_CPU}")
  set(QUORVANE_EMULATOR_NAMES qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
  if(NOT QUORVANE_QEMU_CPU STREQUAL CMAKE_SYSTEM_PROCESSOR)
    list(APPEND QUORVANE_EMULATOR_NAMES qemu-${QUORVANE_QEMU_CPU}-static)
  endif()
  find_program(QUORVANE_QEMU NAMES ${QUORVANE_EMULATOR_NAMES}
    NO_CMAKE_FIND_ROOT_PATH)
  if(QUORVANE_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_QEMU} -L ${QUORVANE_SYSROOT}
      -E LD_LIBRARY_PATH=${QUORVANE_SYSROOT}/lib)
    # The arm64 program signs and checks its return addresses
    # (-mbranch-protection). qemu computes the architecture's algorithm for
    # that slowly in software, most of the suite's time; its
    # implementation-defined one signs and checks as well, at a tenth of the
    # cost. Used where this qemu has it: it starts the target's loader so.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      file(GLOB arm64_loader ${QUORVANE_SYSROOT}/lib/ld-linux-aarch64.so.*)
      execute_process(
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} -cpu max,pauth-impdef=on
          ${arm64_loader} --version
        RESULT_VARIABLE pauth_impdef OUTPUT_QUIET ERROR_QUIET)
      if(pauth_impdef EQUAL 0)
        list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu max,pauth-impdef=on)
      endif()
    endif()
  endif()
endif()

# 32-bit ARM's GCC notes, wherever a std::vector iterator passes by value,
# that GCC 7.1 changed how such an argument is passed: that matters only
# beside C++ objects of an older GCC, which no build of ours links.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
endif()
