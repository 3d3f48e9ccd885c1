quadrill_test(app_loader_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_test.cpp ${CMAKE_CURRENT_LIST_DIR}/manifest_test.cpp
  DEPS quadrill_app PkgConfig::LIBZIP
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
      "QUADRILL_ARCHIVE_TOOL=${CMAKE_BINARY_DIR}/tools/quadrill-archive")
if(TARGET quadrill-archive)
  add_dependencies(app_loader_tests quadrill-archive)
endif()
if(TARGET quadrill_manifest)
  add_dependencies(app_loader_tests quadrill_manifest)
endif()

# The shipped assets through the game's own loader and decoders.
quadrill_test(app_shipped_assets_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shipped_assets_test.cpp
  DEPS quadrill_app
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
if(TARGET quadrill_assets)
  add_dependencies(app_shipped_assets_tests quadrill_assets)
endif()

# A language's catalogue and pictures, and English where it lacks them.
quadrill_test(app_language_files_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_files_test.cpp
  DEPS quadrill_app
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
if(TARGET quadrill_assets)
  add_dependencies(app_language_files_tests quadrill_assets)
endif()
