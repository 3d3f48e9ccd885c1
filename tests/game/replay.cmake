# Recording games and replay files: the format on its own, and recorded
# games played back on the shipped assets and by the replay program.
quadrill_test(game_replay_file_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_file_test.cpp
  DEPS quadrill_game
  TIMEOUT 60)

quadrill_test(game_replay_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 300)
add_dependencies(game_replay_tests quadrill_replay)
if(TARGET quadrill_assets)
  add_dependencies(game_replay_tests quadrill_assets)
endif()

# Live games under Xvfb, their replays headless and in the game.
if(TARGET Quadrill)
  add_test(NAME e2e_replay
           COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/replay_e2e.sh ${QUADRILL_BIN_DIR} ${CMAKE_BINARY_DIR}/e2e-replay-artifacts 3)
  # The longest test by far (three whole games at play speed): started first.
  set_tests_properties(e2e_replay PROPERTIES LABELS e2e TIMEOUT 1200 COST 10000)
  add_dependencies(game_replay_tests Quadrill)
endif()
