# The sources target: the exact Debian source packages a static tree's
# notice (LIBRARIES) names, each its .dsc and the files it lists,
# downloaded into DIR beside the tree's tarball with DIR/SHA256SUMS, as the
# C library's licence has a release offer them from the tarball's place.
# apt-get source needs deb-src lines, which a machine's apt need not have:
# they go into a scratch apt configuration of this run's own, made from the
# archives the machine's apt already uses, and the machine's own sources are
# left alone. Fails, naming it, when any one cannot be had (a version the
# archive no longer serves), and leaves no DIR then. Run
# with cmake -P; the caller sets SOURCES (name=version, comma-separated) and
# DIR.

find_program(APT_GET apt-get REQUIRED)
find_program(SHA256SUM sha256sum REQUIRED)
string(REPLACE "," ";" SOURCES "${SOURCES}")
if(SOURCES STREQUAL "")
  message(FATAL_ERROR "No source package to gather (SOURCES)")
endif()

# The scratch configuration: its own source list and index folders.
string(RANDOM LENGTH 8 token)
set(apt "${DIR}.apt-${token}")
file(REMOVE_RECURSE "${apt}")
file(MAKE_DIRECTORY "${apt}/parts" "${apt}/lists/partial"
  "${apt}/cache/archives/partial")
execute_process(COMMAND "${APT_GET}" indextargets
  "--format=$(REPO_URI) $(RELEASE) $(COMPONENT)" "Created-By: Packages"
  OUTPUT_VARIABLE targets COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" targets "${targets}")
string(REPLACE "\n" ";" targets "${targets}")
list(REMOVE_DUPLICATES targets)
set(lines "")
foreach(target IN LISTS targets)
  string(APPEND lines "deb-src ${target}\n")
endforeach()
if(lines STREQUAL "")
  message(FATAL_ERROR "The machine's apt uses no archive to take sources from")
endif()
file(WRITE "${apt}/sources.list" "${lines}")
set(options -o "Dir::Etc::SourceList=${apt}/sources.list"
  -o "Dir::Etc::SourceParts=${apt}/parts"
  -o "Dir::State::Lists=${apt}/lists" -o "Dir::Cache=${apt}/cache"
  -o "Debug::NoLocking=1")
execute_process(COMMAND "${APT_GET}" ${options} update
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  file(REMOVE_RECURSE "${apt}")
  message(FATAL_ERROR "apt-get update of the source lines failed:\n${lines}")
endif()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
foreach(source IN LISTS SOURCES)
  execute_process(COMMAND "${APT_GET}" ${options} source --download-only
    "${source}" WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE failed)
  # Nothing half gathered stays to be published.
  if(failed)
    file(REMOVE_RECURSE "${apt}" "${DIR}")
    message(FATAL_ERROR "The source package ${source} cannot be had from "
      "the archives of this machine's apt, and the release must offer it: "
      "Debian's snapshot archive keeps every version")
  endif()
endforeach()
file(REMOVE_RECURSE "${apt}")

# sha256sum's own format, so that sha256sum -c reads it.
file(GLOB files RELATIVE "${DIR}" "${DIR}/*")
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
execute_process(COMMAND "${SHA256SUM}" -- ${files} WORKING_DIRECTORY "${DIR}"
  OUTPUT_FILE "${DIR}/SHA256SUMS" COMMAND_ERROR_IS_FATAL ANY)
list(JOIN SOURCES " " gathered)
message(STATUS "Gathered ${gathered} in ${DIR}")
