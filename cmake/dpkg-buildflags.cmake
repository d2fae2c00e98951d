# The flags of every Linux package, read at project() by debian/rules and by
# the presets that make the tarballs ("packaged", cmake/BasePresets.json):
# dpkg-buildflags' for the target's architecture, with what bookworm's lacks.
find_program(QUORVANE_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
find_program(QUORVANE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# A cross preset's triple, else dpkg's host (which sbuild --host sets).
set(host_type "")
if(QUORVANE_TARGET)
  set(host_type --host-type ${QUORVANE_TARGET})
endif()
execute_process(
  COMMAND ${QUORVANE_DPKG_ARCHITECTURE} ${host_type} --query DEB_HOST_ARCH
  OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
  COMMAND_ERROR_IS_FATAL ANY)

# A caller's flags stand, as CMake reads them (debhelper exports
# dpkg-buildflags', CPPFLAGS inside CXXFLAGS). Else dpkg-buildflags gives
# them: debian/rules' options (keep in sync), no PIE for a static program
# (the C library's static start files make none), paths mapped from the
# source folder, and the build type's optimisation and debug information.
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

# What later dpkg-buildflags give (stackclash, branch) and bookworm's lacks:
# stack clash protection, and control-flow protection (CET, BTI and PAC).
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
