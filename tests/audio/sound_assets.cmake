# The generated sound effects and music modules, checked as files and played
# through SDL2_mixer with the disk driver (each case names its output file).
if(NOT TARGET quadrill_sounds)
  include(${CMAKE_SOURCE_DIR}/assets/sound.cmake)
endif()
get_property(_quadrill_sound_files GLOBAL PROPERTY QUADRILL_SOUND_FILES)
list(GET _quadrill_sound_files 0 _quadrill_first_sound)
get_filename_component(_quadrill_sound_dir ${_quadrill_first_sound} DIRECTORY)

quadrill_test(sound_assets_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_assets_wav.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sound_assets_xm.cpp
  DEPS PkgConfig::SDL2_MIXER PkgConfig::SDL2
  ENV SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
      QUADRILL_SOUND_DIR=${_quadrill_sound_dir}
      LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp
  TIMEOUT 120)
add_dependencies(sound_assets_tests quadrill_sounds)
# Compiled in as well: the test must find the files however it is started.
target_compile_definitions(sound_assets_tests PRIVATE
  QUADRILL_SOUND_DIR_DEFAULT="${_quadrill_sound_dir}")
