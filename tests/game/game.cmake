# The game's rules, flow and screens, driven through the headless replay.
quadrill_test(game_rules_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rules_board_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rules_flow_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rules_hostile_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 120)

# The same on the shipped assets (built pictures, the real asset list), and
# the replay program itself.
quadrill_test(game_screens_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rules_screens_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 120)
add_dependencies(game_screens_tests quadrill_replay)
if(TARGET quadrill_assets)
  add_dependencies(game_screens_tests quadrill_assets)
endif()
