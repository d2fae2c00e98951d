# The compile and link flags of every Linux package, its hardening among
# them, read at project() as CMAKE_PROJECT_TOP_LEVEL_INCLUDES by debian/rules
# and by the presets that make the tarballs (cmake/BasePresets.json's
# "packaged"): dpkg-buildflags' for the target's architecture, and what
# bookworm's dpkg-buildflags lacks.
find_program(QUORVANE_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
find_program(QUORVANE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# A cross preset's target by its triple (cmake/linux-cross.cmake); else
# dpkg's host, which sbuild --host sets.
set(host_type "")
if(QUORVANE_TARGET)
  set(host_type --host-type ${QUORVANE_TARGET})
endif()
execute_process(
  COMMAND ${QUORVANE_DPKG_ARCHITECTURE} ${host_type} --query DEB_HOST_ARCH
  OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
  COMMAND_ERROR_IS_FATAL ANY)

# A caller's own flags stand, as CMake reads them: debhelper exports
# dpkg-buildflags', CPPFLAGS put into CXXFLAGS (CMake reads no CPPFLAGS).
# Otherwise dpkg-buildflags gives them from the source folder, whose paths
# it maps to "." in the objects, as debian/rules' options (keep in sync)
# have it, without PIE for a static program (the C library's static start
# files make none); the build type, not dpkg, says how far to optimise and
# whether to keep debug information.
set(given "$ENV{CXXFLAGS}")
if(NOT DEFINED ENV{CXXFLAGS} AND NOT DEFINED ENV{LDFLAGS})
  set(options hardening=+all)
  if(QUORVANE_STATIC)
    string(APPEND options ,-pie)
  endif()
  foreach(variable CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${options}
        DEB_HOST_ARCH=${arch} "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
        ${QUORVANE_DPKG_BUILDFLAGS} --get ${variable}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(given "${CPPFLAGS} ${CXXFLAGS}")
  string(PREPEND CMAKE_CXX_FLAGS_INIT "${given} ")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " ${LDFLAGS}")
endif()

# What bookworm's dpkg-buildflags lacks and later ones give (their
# stackclash and branch features): stack clash protection, and control-flow
# protection, x86's CET and arm64's BTI and PAC.
set(missing -fstack-clash-protection)
if(arch MATCHES "^(amd64|i386)$")
  list(APPEND missing -fcf-protection)
elseif(arch STREQUAL "arm64")
  list(APPEND missing -mbranch-protection=standard)
endif()
foreach(flag IN LISTS missing)
  string(FIND " ${given} " " ${flag} " at)
  if(at EQUAL -1)
    string(APPEND CMAKE_CXX_FLAGS_INIT " ${flag}")
  endif()
endforeach()
