# The game's sound clips 0..17, synthesized at build time from the sources
# in assets/sound/ by the tools in tools/sound/.
# Defines the target quadrill_sounds and QUADRILL_SOUND_FILES (clip order).
set(QUADRILL_SOUND_DIR ${CMAKE_BINARY_DIR}/gen/sound)
set(_quadrill_snd_src ${CMAKE_SOURCE_DIR}/assets/sound)

set(_quadrill_sfx)
foreach(i RANGE 0 15)
  if(i LESS 10)
    set(i "0${i}")
  endif()
  list(APPEND _quadrill_sfx ${QUADRILL_SOUND_DIR}/sfx${i}.wav)
endforeach()
set(QUADRILL_SOUND_FILES ${_quadrill_sfx}
  ${QUADRILL_SOUND_DIR}/music_level.xm
  ${QUADRILL_SOUND_DIR}/music_bonus.xm)
set_property(GLOBAL PROPERTY QUADRILL_SOUND_FILES "${QUADRILL_SOUND_FILES}")

if(NOT TARGET quadrill_sounds)
  add_custom_command(
    OUTPUT ${_quadrill_sfx}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUADRILL_SOUND_DIR}
    COMMAND quadrill_sfxgen ${_quadrill_snd_src}/effects.txt ${QUADRILL_SOUND_DIR}
    DEPENDS quadrill_sfxgen ${_quadrill_snd_src}/effects.txt
    COMMENT "Synthesizing sound effects"
    VERBATIM)
  foreach(m level bonus)
    add_custom_command(
      OUTPUT ${QUADRILL_SOUND_DIR}/music_${m}.xm
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUADRILL_SOUND_DIR}
      COMMAND quadrill_xmgen ${_quadrill_snd_src}/music_${m}.txt ${QUADRILL_SOUND_DIR}/music_${m}.xm
      DEPENDS quadrill_xmgen ${_quadrill_snd_src}/music_${m}.txt
      COMMENT "Composing music_${m}.xm"
      VERBATIM)
  endforeach()
  add_custom_target(quadrill_sounds ALL DEPENDS ${QUADRILL_SOUND_FILES})
endif()
