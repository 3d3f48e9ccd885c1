# The game's rules, flow and screens, driven through the headless replay.
quadrill_test(game_rules_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rules_board_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rules_flow_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rules_hostile_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 120)
