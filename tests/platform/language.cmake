quadrill_test(platform_language_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_test.cpp
  DEPS quadrill_platform)
