quadrill_test(lang_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/object_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/string_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/containers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/streams_test.cpp
  DEPS quadrill_lang PkgConfig::LIBZIP)
