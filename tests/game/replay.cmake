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
