quadrill_test(platform_sync_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_test.cpp ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
  DEPS quadrill_platform)
