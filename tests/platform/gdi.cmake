# The drawing half of the platform layer: device contexts, bitmaps, clip
# regions, fonts and text.
#
# The unit tests link the drawing objects (quadrill_platform_draw) with a
# fake window target (gdi_fake_target.cpp) in place of the window layer, so
# window device contexts are tested without a display.
add_library(gdi_under_test STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gdi_fake_target.cpp $<TARGET_OBJECTS:quadrill_platform_draw>)
target_include_directories(gdi_under_test PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gdi_under_test PUBLIC
  PkgConfig::PIXMAN PkgConfig::FREETYPE PkgConfig::FONTCONFIG Threads::Threads)

quadrill_test(region_test LABEL unit SOURCES region_algebra_test.cpp DEPS gdi_under_test)
quadrill_test(gdi_test LABEL unit
  SOURCES gdi_memory_dc_test.cpp gdi_window_dc_test.cpp DEPS gdi_under_test)
quadrill_test(font_test LABEL unit SOURCES font_test.cpp DEPS gdi_under_test)
quadrill_test(font_mono_test LABEL unit SOURCES font_mono_test.cpp DEPS gdi_under_test)

# Window device contexts on the real window layer, headless.
quadrill_test(gdi_window_test LABEL integration
  SOURCES gdi_window_test.cpp
  DEPS quadrill_platform
  ENV SDL_VIDEODRIVER=dummy
  TIMEOUT 60)
