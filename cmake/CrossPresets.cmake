# Writes cmake/CrossPresets.json, which CMakePresets.json includes (the
# presets both inherit are in cmake/BasePresets.json): for each row of
# cmake/Processors.txt but the host's, a configure, build, test and
# workflow preset named as Debian names the architecture, through
# cmake/linux-cross.cmake. CI fails while this file and the JSON differ.
# -DOUTPUT=<file> writes elsewhere.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED OUTPUT)
  set(OUTPUT ${CMAKE_CURRENT_LIST_DIR}/CrossPresets.json)
endif()
find_program(dpkg_architecture dpkg-architecture REQUIRED)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/Processors.txt rows REGEX "^[^#]")
set(configure "")
set(build "")
set(test "")
set(workflow "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE " *:.*" "" row "${row}")
  string(REGEX REPLACE " +" ";" words "${row}")
  list(POP_FRONT words name triple)
  if("host" IN_LIST words)
    continue()
  endif()
  execute_process(
    COMMAND ${dpkg_architecture} --host-type ${triple} --query DEB_HOST_ARCH
    OUTPUT_VARIABLE debian OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT debian STREQUAL name)
    message(FATAL_ERROR "cmake/Processors.txt names ${triple} ${name}; "
      "Debian names it ${debian}")
  endif()
  set(cache "\"QUORVANE_TARGET\": \"${triple}\"")
  if("static" IN_LIST words)
    string(APPEND cache ", \"QUORVANE_STATIC\": \"ON\"")
  endif()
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
