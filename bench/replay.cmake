# One game tick with recording beside the same tick without it.
find_package(benchmark REQUIRED)
add_executable(bench_replay ${CMAKE_CURRENT_LIST_DIR}/bench_replay.cpp)
target_link_libraries(bench_replay PRIVATE quadrill_replay_lib benchmark::benchmark)
target_compile_definitions(bench_replay PRIVATE QUADRILL_BIN_DIR="${QUADRILL_BIN_DIR}")
if(TARGET quadrill_assets)
  add_dependencies(bench_replay quadrill_assets)
endif()
