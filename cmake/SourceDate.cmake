# The time every package and the source release carry, so that one commit
# makes the same bytes anywhere. Included by configure, by cpack
# (cmake/CPackProjectConfig.cmake) and by the install of the .deb's
# documentation (cmake/DebianDocs.cmake).

# Sets <result> to git's command line for the repository whose top folder is
# <source_dir>, or to nothing when <source_dir> is no such top: never a
# repository around it, as when a packaging repository holds the unpacked
# sources. safe.directory names this one folder: git refuses a clone that
# another user owns, as when root builds a packager's checkout.
function(quorvane_own_repository source_dir git result)
  set(${result} "" PARENT_SCOPE)
  if(NOT git)
    return()
  endif()
  file(REAL_PATH "${source_dir}" source_dir)
  set(ours "${git}" -c "safe.directory=${source_dir}" -C "${source_dir}")
  execute_process(COMMAND ${ours} rev-parse --show-toplevel
    RESULT_VARIABLE failed OUTPUT_VARIABLE top
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    if(top STREQUAL source_dir)
      set(${result} "${ours}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Sets <epoch> to the time in seconds since 1970 and <origin> to where it came
# from, in the first of these places that has one:
# - SOURCE_DATE_EPOCH in the environment;
# - the last commit of the git repository whose top folder is <source_dir>,
#   never of a repository around it, as when a packaging repository holds the
#   unpacked sources; read even when another user owns the clone;
# - the commit time that git archive wrote into cmake/source-date, as in the
#   source release.
# Both are empty when none has one; <git> may be empty.
function(quorvane_source_date source_dir git epoch origin)
  set(${epoch} "" PARENT_SCOPE)
  set(${origin} "" PARENT_SCOPE)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(${epoch} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    set(${origin} "SOURCE_DATE_EPOCH" PARENT_SCOPE)
    return()
  endif()

  file(REAL_PATH "${source_dir}" source_dir)
  quorvane_own_repository("${source_dir}" "${git}" ours)
  if(ours)
    execute_process(COMMAND ${ours} log -1 --format=%ct
      RESULT_VARIABLE failed OUTPUT_VARIABLE time
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND time MATCHES "^[0-9]+$")
      set(${epoch} "${time}" PARENT_SCOPE)
      set(${origin} "the last commit of ${source_dir}" PARENT_SCOPE)
      return()
    endif()
  endif()

  # In a checkout the file holds git's placeholder, which no digit starts.
  set(time "")
  if(EXISTS "${source_dir}/cmake/source-date")
    file(STRINGS "${source_dir}/cmake/source-date" time LIMIT_COUNT 1)
  endif()
  if(time MATCHES "^[0-9]+$")
    set(${epoch} "${time}" PARENT_SCOPE)
    set(${origin} "the commit date the source release records" PARENT_SCOPE)
  endif()
endfunction()

# Sets <date> to <epoch> as UTC in string(TIMESTAMP)'s <format>.
function(quorvane_format_date epoch format date)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP text "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${date} "${text}" PARENT_SCOPE)
endfunction()
