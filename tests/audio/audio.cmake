# Audio clips over the mixer. The disk driver's output file is read back to
# check what was really mixed; each test case names its own output file.
quadrill_test(audio_mix_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_mix_test.cpp
  DEPS quadrill_audio
  ENV SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  TIMEOUT 120)

quadrill_test(audio_clip_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_clip_test.cpp
  DEPS quadrill_audio PkgConfig::LIBZIP
  ENV SDL_AUDIODRIVER=dummy
  TIMEOUT 120)

quadrill_test(audio_badinput_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_badinput_test.cpp
  DEPS quadrill_audio
  ENV SDL_AUDIODRIVER=dummy
  TIMEOUT 60)

# No audio device at all: a driver that does not exist.
quadrill_test(audio_nodevice_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_nodevice_test.cpp
  DEPS quadrill_audio
  ENV SDL_AUDIODRIVER=no_such_driver
  TIMEOUT 60)
