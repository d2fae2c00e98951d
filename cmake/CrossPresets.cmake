# Writes cmake/CrossPresets.json, which CMakePresets.json includes (the
# presets both inherit are in cmake/BasePresets.json): for each
# Linux processor below, named by its GNU triple, a configure, build, test
# and workflow preset named as Debian names the architecture
# (dpkg-architecture), through cmake/linux-cross.cmake. CI builds and tests
# every one, and fails while this file and the JSON differ. A new processor
# is a line here, then
#   cmake -P cmake/CrossPresets.cmake
# and its compiler (g++-<triple>) in .ci/legs.mk's install. CI's legs for it
# come from this list; its package leg needs a row in docs/building.md's
# table of legs (the format leg names a missing one), and its tarball a row
# in README's table of downloads.
# -DOUTPUT=<file> writes elsewhere; -DNAMES=ON prints the presets' names.
#
# A line may add cache settings after the triple. The static trees make
# their processor's tarball, which runs on any Linux of it, and their tests
# run that program; no tree makes a .deb (sbuild does, .ci/package-deb),
# but each tree's runs play its processor's. armhf's stays dynamic: the
# static armel program serves every 32-bit ARM.
set(processors [[
aarch64-linux-gnu QUORVANE_STATIC=ON
s390x-linux-gnu QUORVANE_STATIC=ON
i686-linux-gnu QUORVANE_STATIC=ON
arm-linux-gnueabihf
arm-linux-gnueabi QUORVANE_STATIC=ON
powerpc64le-linux-gnu QUORVANE_STATIC=ON
riscv64-linux-gnu QUORVANE_STATIC=ON
]])

cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED OUTPUT)
  set(OUTPUT ${CMAKE_CURRENT_LIST_DIR}/CrossPresets.json)
endif()
find_program(dpkg_architecture dpkg-architecture REQUIRED)

string(REGEX REPLACE "\n$" "" processors "${processors}")
string(REPLACE "\n" ";" processors "${processors}")
set(configure "")
set(build "")
set(test "")
set(workflow "")
set(names "")
foreach(line IN LISTS processors)
  string(REPLACE " " ";" words "${line}")
  list(POP_FRONT words triple)
  execute_process(
    COMMAND ${dpkg_architecture} --host-type ${triple} --query DEB_HOST_ARCH
    OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND names ${name})
  set(cache "\"QUORVANE_TARGET\": \"${triple}\"")
  foreach(setting IN LISTS words)
    string(REGEX REPLACE "^([^=]+)=(.*)$" "\"\\1\": \"\\2\"" setting
      "${setting}")
    string(APPEND cache ", ${setting}")
  endforeach()
  string(APPEND configure "
    {
      \"name\": \"${name}\",
      \"displayName\": \"Linux on ${name} (${triple}), tested through its emulator\",
      \"inherits\": \"linux-cross\",
      \"cacheVariables\": {${cache}}
    },")
  string(APPEND build "
    {\"name\": \"${name}\", \"configurePreset\": \"${name}\", \"jobs\": 4},")
  string(APPEND test "
    {\"name\": \"${name}\", \"inherits\": \"cross\", \"configurePreset\": \"${name}\"},")
  string(APPEND workflow "
    {
      \"name\": \"${name}\",
      \"steps\": [
        {\"type\": \"configure\", \"name\": \"${name}\"},
        {\"type\": \"build\", \"name\": \"${name}\"},
        {\"type\": \"test\", \"name\": \"${name}\"}
      ]
    },")
endforeach()
if(NAMES)
  list(JOIN names "\n" names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${names}")
  return()
endif()
foreach(list configure build test workflow)
  string(REGEX REPLACE ",$" "" ${list} "${${list}}")
endforeach()
# The cross trees' tests mostly wait, on the pace and on the emulator's
# start: twice the jobs of the others' (cmake/BasePresets.json).
set(test_jobs 8)
file(WRITE ${OUTPUT} "{
  \"version\": 6,
  \"include\": [\"BasePresets.json\"],
  \"configurePresets\": [
    {
      \"name\": \"linux-cross\",
      \"hidden\": true,
      \"inherits\": \"packaged\",
      \"toolchainFile\": \"\${sourceDir}/cmake/linux-cross.cmake\",
      \"cacheVariables\": {
        \"CMAKE_BUILD_TYPE\": \"Release\",
        \"CMAKE_DISABLE_FIND_PACKAGE_benchmark\": \"ON\"
      }
    },${configure}
  ],
  \"buildPresets\": [${build}
  ],
  \"testPresets\": [
    {
      \"name\": \"cross\",
      \"hidden\": true,
      \"inherits\": \"base\",
      \"execution\": {\"jobs\": ${test_jobs}}
    },${test}
  ],
  \"workflowPresets\": [${workflow}
  ]
}
")
