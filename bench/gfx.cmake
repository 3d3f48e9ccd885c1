# Picture decoding, compositing and full repaints, beside giflib, libpng,
# libjpeg-turbo and pixman (scripts/bench.sh runs it and prints the table).
find_package(benchmark REQUIRED)
find_library(GIF_LIBRARY gif REQUIRED)
add_executable(bench_gfx ${CMAKE_CURRENT_LIST_DIR}/bench_gfx.cpp
               ${CMAKE_SOURCE_DIR}/tests/gfx/jpeg_reference.cpp)
target_include_directories(bench_gfx PRIVATE ${CMAKE_SOURCE_DIR}/tests/gfx)
target_link_libraries(bench_gfx PRIVATE quadrill_replay_lib quadrill_gfx benchmark::benchmark
                      PkgConfig::PIXMAN PkgConfig::PNG JPEG::JPEG ${GIF_LIBRARY})
target_compile_definitions(bench_gfx PRIVATE QUADRILL_ART_DIR="${CMAKE_BINARY_DIR}/gen/art")
if(TARGET quadrill_assets)
  add_dependencies(bench_gfx quadrill_assets)
endif()
