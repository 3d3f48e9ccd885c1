# The shipped assets and the tools that package them.
quadrill_test(app_assets_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/assets_test.cpp
  DEPS quadrill_lang quadrill_platform)
target_compile_definitions(app_assets_test PRIVATE
  QUADRILL_ARCHIVE_TOOL="$<TARGET_FILE:quadrill-archive>"
  QUADRILL_RESLIB_TOOL="$<TARGET_FILE:quadrill-reslib>"
  QUADRILL_BIN_DIR_DEFAULT="${QUADRILL_BIN_DIR}"
  QUADRILL_SOUND_COUNT=${QUADRILL_SOUND_COUNT})
# The test reads what the asset build produced.
add_dependencies(app_assets_test quadrill_assets quadrill-archive quadrill-reslib)
