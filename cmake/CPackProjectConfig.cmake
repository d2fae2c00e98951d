# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE):
# every time in the packages is SOURCE_DATE_EPOCH (cmake/SourceDate.cmake),
# looked up now, so that a tree built again at a later commit takes the new
# one.
include("${CPACK_QUORVANE_SOURCE_DIR}/cmake/SourceDate.cmake")
quorvane_set_source_date("${CPACK_QUORVANE_SOURCE_DIR}")
