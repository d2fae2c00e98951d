# The deb target: the .deb of this tree's sources, made by debhelper from
# packaging/debian. dpkg-buildpackage wants debian/ at the top of the
# sources, and one there would meet a distribution's own, so the sources go
# into DEB_DIR in the tree with packaging/debian as their debian/, as a
# distribution unpacks a release and adds its own; the package, with its
# .sha256, lands beside DEB_DIR, in the tree. Run with cmake -P; the caller
# sets SOURCE_DIR, DEB_DIR, VERSION and, for a cross build, ARCH (dpkg's
# name of the target's architecture) and PROFILES (more build profiles,
# comma-separated).

# debian/changelog gives the package its version, project() the program's:
# keep the two alike.
find_program(DPKG_BUILDPACKAGE dpkg-buildpackage REQUIRED)
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
execute_process(COMMAND "${DPKG_PARSECHANGELOG}" --show-field Version
  -l "${SOURCE_DIR}/packaging/debian/changelog"
  OUTPUT_VARIABLE debVersion OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT debVersion STREQUAL VERSION)
  message(FATAL_ERROR "packaging/debian/changelog is for version "
    "${debVersion}, project() is ${VERSION}: add an entry (dch -v ${VERSION})")
endif()

include("${SOURCE_DIR}/cmake/SourceDate.cmake")
quorvane_set_source_date("${SOURCE_DIR}")

# What the build and its tests read (packaging/ too, as a release holds it:
# the tests check the .deb's texts there); not the build trees a source
# folder may hold.
file(REMOVE_RECURSE "${DEB_DIR}")
file(MAKE_DIRECTORY "${DEB_DIR}")
foreach(entry CMakeLists.txt CHANGELOG.md LICENSE README.md bench cmake decks
    docs fuzz man src tests packaging packaging/debian)
  file(COPY "${SOURCE_DIR}/${entry}" DESTINATION "${DEB_DIR}")
endforeach()
set(options -b -us -uc)
if(ARCH)
  # The tests of a cross tree run through its emulator, which dh does not
  # start: they run in the tree's own ctest.
  set(profiles nocheck)
  if(PROFILES)
    string(APPEND profiles ",${PROFILES}")
  endif()
  list(APPEND options --host-arch=${ARCH} --build-profiles=${profiles})
  set(ENV{DEB_BUILD_OPTIONS} "$ENV{DEB_BUILD_OPTIONS} nocheck")
endif()
execute_process(COMMAND "${DPKG_BUILDPACKAGE}" ${options}
  WORKING_DIRECTORY "${DEB_DIR}" COMMAND_ERROR_IS_FATAL ANY)

if(NOT ARCH)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
get_filename_component(tree "${DEB_DIR}" DIRECTORY)
set(deb quorvane_${VERSION}_${ARCH}.deb)
file(SHA256 "${tree}/${deb}" sum)
# sha256sum's own format, so that sha256sum -c reads it.
file(WRITE "${tree}/${deb}.sha256" "${sum}  ${deb}\n")
