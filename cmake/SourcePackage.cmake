# The Debian source package of the source release, as a distribution makes
# one: the release unchanged as its orig tarball, debian/ from the release
# itself, and the maintainer named by QUORVANE_MAINTAINER in control,
# changelog and copyright. dpkg-source writes the .dsc, orig and debian
# tarballs into DIR; sbuild builds the .debs from them (.ci/package-deb).
# Run with cmake -P by the source-package target; the caller sets
# SOURCE_DIR, DIST (the source release), VERSION, DIR and MAINTAINER
# (empty: debian/'s placeholder stays, and the files are not for release).

find_program(DPKG_SOURCE dpkg-source REQUIRED)
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
find_program(TAR tar REQUIRED)
execute_process(COMMAND "${DPKG_PARSECHANGELOG}" --show-field Version
  -l "${SOURCE_DIR}/debian/changelog"
  OUTPUT_VARIABLE debVersion OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
# debian/changelog gives the package its version, project() the program's.
if(NOT debVersion MATCHES "^${VERSION}-[0-9]+$")
  message(FATAL_ERROR "debian/changelog is for version ${debVersion}, "
    "project() is ${VERSION}: add an entry (dch -v ${VERSION}-1)")
endif()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(orig "${DIR}/quorvane_${VERSION}.orig.tar.gz")
file(COPY_FILE "${DIST}" "${orig}")
execute_process(COMMAND "${TAR}" -xzf "${orig}" WORKING_DIRECTORY "${DIR}"
  COMMAND_ERROR_IS_FATAL ANY)
set(unpacked "${DIR}/quorvane-${VERSION}")

if(MAINTAINER)
  set(placeholder "Quorvane maintainers <quorvane@example.invalid>")
  foreach(file control changelog copyright)
    file(READ "${unpacked}/debian/${file}" text)
    string(REPLACE "${placeholder}" "${MAINTAINER}" text "${text}")
    file(WRITE "${unpacked}/debian/${file}" "${text}")
  endforeach()
endif()

execute_process(COMMAND "${DPKG_SOURCE}" --build "quorvane-${VERSION}"
  WORKING_DIRECTORY "${DIR}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${unpacked}")
file(GLOB made RELATIVE "${DIR}" "${DIR}/*")
message(STATUS "Source package in ${DIR}: ${made}")
if(NOT MAINTAINER)
  message(WARNING "Not for release: QUORVANE_MAINTAINER is not set, so "
    "debian/control names no maintainer of record (\"Name <address>\")")
endif()
