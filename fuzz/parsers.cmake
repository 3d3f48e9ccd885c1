# libFuzzer binaries for the other parsers: the asset list (tokenizer and
# reader), the image-archive reader, the settings file, the daily record.
foreach(pair asset_list:quadrill_app archive:quadrill_app settings:quadrill_platform daily_record:quadrill_game)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 what)
  list(GET pair 1 lib)
  add_executable(fuzz_${what} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${what}.cpp)
  target_include_directories(fuzz_${what} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_${what} PRIVATE ${lib})
  target_compile_options(fuzz_${what} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${what} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()

# The replay file reader: the format's own source, with the root classes.
add_executable(fuzz_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_replay.cpp ${CMAKE_SOURCE_DIR}/src/game/GameRecord.cpp)
target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fuzz_replay PRIVATE quadrill_lang)
target_compile_options(fuzz_replay PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_replay PRIVATE -fsanitize=fuzzer,address,undefined)
