# One libFuzzer binary per picture decoder (clang only).
foreach(fmt gif png jpeg)
  add_executable(fuzz_${fmt} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${fmt}.cpp)
  target_link_libraries(fuzz_${fmt} PRIVATE quadrill_gfx)
  target_compile_options(fuzz_${fmt} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${fmt} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
