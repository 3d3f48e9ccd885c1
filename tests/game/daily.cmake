# The daily board: the record's rules and file, and the date's seeding.
quadrill_test(game_daily_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/daily_record_test.cpp
  DEPS quadrill_game
  TIMEOUT 60)

# The daily game on the shipped assets: its button, panel, keys and record.
quadrill_test(game_daily_screens_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/daily_game_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 120)
if(TARGET quadrill_assets)
  add_dependencies(game_daily_screens_tests quadrill_assets)
endif()
