quadrill_test(gfx_text_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  DEPS quadrill_sprite quadrill_gfx)

# Writes font-sheet.png into the build folder.
quadrill_test(gfx_text_sheet LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_sheet_test.cpp
  DEPS quadrill_sprite quadrill_gfx)
