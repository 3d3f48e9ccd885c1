# The end-to-end run lives in tests/e2e; the top level only adds the
# library folders' tests, so it is brought in from here.
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/e2e ${CMAKE_BINARY_DIR}/tests/e2e)
