add_executable(registry_writer ${CMAKE_CURRENT_LIST_DIR}/registry_writer.cpp)
target_link_libraries(registry_writer PRIVATE quadrill_platform)

quadrill_test(app_user_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_test.cpp ${CMAKE_CURRENT_LIST_DIR}/thread_test.cpp
  DEPS quadrill_app)
add_dependencies(app_user_tests registry_writer)
