# Presenting a whole frame at 1x, 2x, 3x and 2.25x beside rendering it.
find_package(benchmark REQUIRED)
add_executable(bench_present ${CMAKE_CURRENT_LIST_DIR}/bench_present.cpp)
target_link_libraries(bench_present PRIVATE quadrill_gfx benchmark::benchmark)
