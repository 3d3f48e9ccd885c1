# Pad play on the shipped assets through the replay harness: every button,
# name entry by caret, and a whole game by pad against the same by keys.
quadrill_test(game_pad_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pad_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 120)
add_dependencies(game_pad_tests quadrill_replay)
if(TARGET quadrill_assets)
  add_dependencies(game_pad_tests quadrill_assets)
endif()

# The same through the real window layer with SDL's virtual joysticks. SDL
# drops pad input while no window has the keyboard focus, which the dummy
# video driver never gives.
quadrill_test(game_pad_window_test LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pad_window_test.cpp
  DEPS quadrill_game quadrill_app PkgConfig::SDL2
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
  TIMEOUT 120)
if(TARGET quadrill_assets)
  add_dependencies(game_pad_window_test quadrill_assets)
endif()
