quadrill_test(window_threads_test LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_threads_test.cpp
  DEPS quadrill_platform
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)
