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
