# Sprite framework: dirty areas, animation, numbers, buttons, containers.
quadrill_test(sprite_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprite_test.cpp
  DEPS quadrill_sprite)
quadrill_test(sprite_animate_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animate_test.cpp
  DEPS quadrill_sprite)
quadrill_test(sprite_number_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_test.cpp
  DEPS quadrill_sprite)
quadrill_test(sprite_container_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/container_test.cpp
  DEPS quadrill_sprite)
quadrill_test(sprite_threads_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp
  DEPS quadrill_sprite TIMEOUT 60)
