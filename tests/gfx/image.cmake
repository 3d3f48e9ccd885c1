# Drawing contexts, images, the compositor and the decoders.
quadrill_test(gfx_fancy_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fancy_compositor_test.cpp
  DEPS quadrill_gfx)
quadrill_test(gfx_fancy_vector_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fancy_vector_test.cpp
  DEPS quadrill_gfx TIMEOUT 300)
quadrill_test(gfx_decode_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/decode_reference_test.cpp
  DEPS quadrill_gfx TIMEOUT 120)
quadrill_test(gfx_decode_gif_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/decode_gif_test.cpp
  DEPS quadrill_gfx TIMEOUT 300)
quadrill_test(gfx_graphics_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graphics_image_test.cpp
  DEPS quadrill_gfx)
