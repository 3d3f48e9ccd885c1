# The high-score and options panels, and the application frame.
quadrill_test(panels_test LABEL integration
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panels_test.cpp
  DEPS quadrill_game quadrill_app PkgConfig::SDL2_MIXER
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)

quadrill_test(panels_frame_test LABEL integration
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panels_frame_test.cpp
  DEPS quadrill_game quadrill_app
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)
if(TARGET quadrill_assets)
  # The frame reads its pictures from the resource library beside the test.
  add_dependencies(panels_frame_test quadrill_assets)
endif()
