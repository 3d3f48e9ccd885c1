# Drawing contexts, images, the compositor and the decoders.
quadrill_test(gfx_fancy_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fancy_compositor_test.cpp
  DEPS quadrill_gfx)
