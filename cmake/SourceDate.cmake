# The time every package and the source release carry, so that one commit
# makes the same bytes anywhere: CPack and cmake's archive writers honour
# SOURCE_DATE_EPOCH, but nothing sets it from the sources. Included by
# configure, by cpack (cmake/CPackProjectConfig.cmake), by the install of the
# .deb's documentation (cmake/DebianDocs.cmake) and by dist (cmake/Dist.cmake).

# Sets <result> to git's command line for the repository whose top folder is
# <source_dir>, or to nothing when <source_dir> is no such top: never a
# repository around it, as when a packaging repository holds the unpacked
# sources. The command reads neither the user's nor the system's
# configuration and attributes, and pins what the repository's own may set,
# so that no one's settings change a date or the release's bytes.
# safe.directory names this one folder: git refuses a clone that another
# user owns, as when root builds a packager's checkout.
function(quorvane_own_repository source_dir git result)
  set(${result} "" PARENT_SCOPE)
  if(NOT git)
    return()
  endif()
  file(REAL_PATH "${source_dir}" source_dir)
  set(ours "${CMAKE_COMMAND}" -E env GIT_CONFIG_NOSYSTEM=1
    GIT_CONFIG_GLOBAL=/dev/null GIT_ATTR_NOSYSTEM=1
    "${git}" -c "safe.directory=${source_dir}" -c core.attributesFile=/dev/null
    -c core.autocrlf=false -c core.eol=lf -c tar.umask=022
    -c log.showSignature=false -C "${source_dir}")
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

# Sets <epoch> to the date that cmake/source-date in <source_dir> records,
# which git archive wrote there (.gitattributes), or to nothing where the
# file holds git's placeholder, as in a checkout: a tree that records a date
# is an exported source release, wherever it stands.
function(quorvane_release_date source_dir epoch)
  set(time "")
  if(EXISTS "${source_dir}/cmake/source-date")
    file(STRINGS "${source_dir}/cmake/source-date" time LIMIT_COUNT 1)
  endif()
  if(NOT time MATCHES "^[0-9]+$")
    set(time "")
  endif()
  set(${epoch} "${time}" PARENT_SCOPE)
endfunction()

# Sets <epoch> to the time in seconds since 1970 and <origin> to where it came
# from, in the first of these places that has one:
# - SOURCE_DATE_EPOCH in the environment;
# - the date an exported source release records, even at the top of a
#   packaging repository (git-buildpackage's and dgit's layout), whose
#   commits are not the release's;
# - the commit time (%ct, the time git archive gives every entry of the
#   release) of the last commit of the git repository whose top folder is
#   <source_dir>, read even when another user owns the clone.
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
  quorvane_release_date("${source_dir}" time)
  if(time)
    set(${epoch} "${time}" PARENT_SCOPE)
    set(${origin} "the commit date the source release records" PARENT_SCOPE)
    return()
  endif()

  quorvane_own_repository("${source_dir}" "${git}" ours)
  if(ours)
    execute_process(COMMAND ${ours} log -1 --format=%ct
      RESULT_VARIABLE failed OUTPUT_VARIABLE time
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND time MATCHES "^[0-9]+$")
      set(${epoch} "${time}" PARENT_SCOPE)
      set(${origin} "the last commit of ${source_dir}" PARENT_SCOPE)
    endif()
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
