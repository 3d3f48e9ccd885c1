add_executable(registry_writer ${CMAKE_CURRENT_LIST_DIR}/registry_writer.cpp)
target_link_libraries(registry_writer PRIVATE quadrill_platform)

quadrill_test(app_user_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_test.cpp ${CMAKE_CURRENT_LIST_DIR}/thread_test.cpp
  DEPS quadrill_app)
add_executable(score_writer ${CMAKE_CURRENT_LIST_DIR}/score_writer.cpp)
target_include_directories(score_writer PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(score_writer PRIVATE quadrill_app)
add_dependencies(app_user_tests registry_writer score_writer)
