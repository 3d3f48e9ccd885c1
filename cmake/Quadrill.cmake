# quadrill_library(name DEPS ...): one static library per source folder,
# made of every .cpp in it.
function(quadrill_library name)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${Q_DEPS})
  else()
    # A folder with headers only (or none yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${Q_DEPS})
  endif()
endfunction()

# quadrill_test(name LABEL unit|integration|e2e SOURCES ... DEPS ... [ENV k=v ...] [TIMEOUT s])
# A GoogleTest binary whose cases become separate CTest tests.
function(quadrill_test name)
  cmake_parse_arguments(Q "" "LABEL;TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 120)
  endif()
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(env "QUADRILL_BIN_DIR=${QUADRILL_BIN_DIR}" "QUADRILL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${Q_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${Q_LABEL}" TIMEOUT ${Q_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
