# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
#
# One commit makes the same packages anywhere, at any time: every time in
# them (archive entries, gzip headers) is SOURCE_DATE_EPOCH, which CPack's
# archive writers honour. When the
# environment does not set it, it is looked up here, so that a tree built
# again at a later commit takes the new one: cmake/SourceDate.cmake says
# where from, and configure said which it found.

include("${CPACK_QUORVANE_SOURCE_DIR}/cmake/SourceDate.cmake")
quorvane_source_date("${CPACK_QUORVANE_SOURCE_DIR}" "${CPACK_QUORVANE_GIT}"
  epoch origin)
if(epoch STREQUAL "")
  set(epoch "${CPACK_QUORVANE_UNDATED_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

