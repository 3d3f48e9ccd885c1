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

# The JPEG decoder against its previous output path, on every JPEG the
# asset build makes and on a corpus made by cjpeg and ImageMagick.
quadrill_test(gfx_jpeg_equality_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_equality_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_reference.cpp
  DEPS quadrill_gfx JPEG::JPEG TIMEOUT 300)
target_compile_definitions(gfx_jpeg_equality_test PRIVATE QUADRILL_ART_DIR="${CMAKE_BINARY_DIR}/gen/art")
if(TARGET quadrill_assets)
  add_dependencies(gfx_jpeg_equality_test quadrill_assets)
endif()

# Hostile sizes: huge declared pictures and chunks.
find_package(ZLIB REQUIRED)
quadrill_test(gfx_decode_limits_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/decode_limits_test.cpp
  DEPS quadrill_gfx ZLIB::ZLIB)

# Blocks mixing two alpha levels: the per-block skip, copy and select
# decisions of the fast compositor paths.
quadrill_test(gfx_fancy_blocks_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fancy_blocks_test.cpp
  DEPS quadrill_gfx TIMEOUT 300)
