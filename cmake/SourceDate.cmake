# The one date the tarballs and the zip carry, so that one commit makes the
# same bytes anywhere: tar and zip take SOURCE_DATE_EPOCH, but nothing sets
# it from the sources. Included by the package target (cmake/Archive.cmake);
# dist takes what it needs (cmake/Dist.cmake). The .deb's is dpkg's own,
# debian/changelog's entry.

# Sets <result> to git's command line for the repository whose top folder is
# <source_dir>, or to nothing when <source_dir> is no such top: never a
# repository around it, as when a packaging repository holds the unpacked
# sources. The command reads neither the user's nor the system's
# configuration and attributes, and pins what the repository's own may set,
# so that no one's settings change a date or the release's bytes.
# safe.directory names this one folder: git refuses a clone that another
# user owns, as when root builds a packager's checkout.
function(quorvane_own_repository source_dir result)
  set(${result} "" PARENT_SCOPE)
  find_program(QUORVANE_GIT git)
  if(NOT QUORVANE_GIT)
    return()
  endif()
  file(REAL_PATH "${source_dir}" source_dir)
  set(ours "${CMAKE_COMMAND}" -E env GIT_CONFIG_NOSYSTEM=1
    GIT_CONFIG_GLOBAL=/dev/null GIT_ATTR_NOSYSTEM=1
    "${QUORVANE_GIT}" -c "safe.directory=${source_dir}"
    -c core.attributesFile=/dev/null -c core.autocrlf=false -c core.eol=lf
    -c tar.umask=022 -c log.showSignature=false -C "${source_dir}")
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

# Sets SOURCE_DATE_EPOCH, unless the environment has it, to the first of:
# - the date an exported source release records, even at the top of a
#   packaging repository (git-buildpackage's and dgit's layout), whose
#   commits are not the release's;
# - the commit time (%ct, the time git archive gives every entry of the
#   release; never the author time) of the last commit of the git
#   repository whose top folder is <source_dir>, even one another user owns.
# With neither, it stops: a package of no known date would be dated 1901 by
# tar, and another of the same sources would differ from it.
function(quorvane_set_source_date source_dir)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    return()
  endif()
  file(REAL_PATH "${source_dir}" source_dir)
  quorvane_release_date("${source_dir}" time)
  if(NOT time)
    quorvane_own_repository("${source_dir}" ours)
    if(ours)
      execute_process(COMMAND ${ours} log -1 --format=%ct
        OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${time}")
  else()
    message(FATAL_ERROR "No date for the packages: ${source_dir} is neither "
      "the top of a git clone nor a source release (whose cmake/source-date "
      "records its date), and SOURCE_DATE_EPOCH is not set. Build from a "
      "clone or the release, or set SOURCE_DATE_EPOCH (seconds since 1970).")
  endif()
endfunction()
