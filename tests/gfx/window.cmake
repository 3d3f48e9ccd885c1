quadrill_test(gfx_window_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  DEPS quadrill_gfx PkgConfig::SDL2
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)

# Starts its own Xvfb with a single 640x480 mode, where the switch is granted.
quadrill_test(gfx_window_fullscreen_e2e LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_fullscreen_test.cpp
  DEPS quadrill_gfx
  TIMEOUT 60)

# The frame in views of other sizes: the mouse mapped back into the picture.
quadrill_test(gfx_window_view_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_view_test.cpp
  DEPS quadrill_gfx PkgConfig::SDL2
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
