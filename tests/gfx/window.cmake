quadrill_test(gfx_window_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  DEPS quadrill_gfx PkgConfig::SDL2
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
