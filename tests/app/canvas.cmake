quadrill_test(app_canvas_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_test.cpp
  DEPS quadrill_app
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)
