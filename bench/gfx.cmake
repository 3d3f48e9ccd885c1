# Picture decoding and compositing, beside giflib and pixman.
find_package(benchmark REQUIRED)
find_library(GIF_LIBRARY gif REQUIRED)
add_executable(bench_gfx ${CMAKE_CURRENT_SOURCE_DIR}/bench_gfx.cpp)
target_link_libraries(bench_gfx PRIVATE quadrill_gfx benchmark::benchmark PkgConfig::PIXMAN ${GIF_LIBRARY})
