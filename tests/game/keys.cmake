# Keyboard play on the shipped assets: the cell cursor, the focus, the
# panels by keys, and the replay tool's named keys.
quadrill_test(game_keys_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp ${CMAKE_CURRENT_LIST_DIR}/keys_marks_test.cpp
  DEPS quadrill_replay_lib
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 120)
add_dependencies(game_keys_tests quadrill_replay)
target_compile_definitions(game_keys_tests PRIVATE QUADRILL_ART_DIR="${CMAKE_BINARY_DIR}/gen/art")
if(TARGET quadrill_assets)
  add_dependencies(game_keys_tests quadrill_assets)
endif()

# The same through the real window layer and the game's threads.
quadrill_test(game_keys_window_test LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_window_test.cpp
  DEPS quadrill_game quadrill_app PkgConfig::SDL2
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)
if(TARGET quadrill_assets)
  add_dependencies(game_keys_window_test quadrill_assets)
endif()
