# The game itself started without its data: a missing, truncated or empty
# resource library and a rejected asset list end the start with one message
# and status 1 instead of a loading screen that never ends.
quadrill_test(app_startup_tests LABEL integration TIMEOUT 180
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  DEPS PkgConfig::LIBZIP
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
if(TARGET Quadrill)
  add_dependencies(app_startup_tests Quadrill)
endif()
if(TARGET quadrill_assets)
  add_dependencies(app_startup_tests quadrill_assets)
endif()
