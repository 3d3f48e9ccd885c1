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
# A GoogleTest binary whose cases become separate CTest tests. The ENV
# pairs are compiled into the test's main (tests/test_main.cpp), which sets
# them before any test runs: CTest's ENVIRONMENT property does not survive
# gtest_discover_tests with more than one entry.
function(quadrill_test name)
  cmake_parse_arguments(Q "" "LABEL;TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 120)
  endif()
  set(env "QUADRILL_BIN_DIR=${QUADRILL_BIN_DIR}" "QUADRILL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${Q_ENV})
  set(lines "")
  foreach(pair ${env})
    string(REPLACE "\\" "\\\\" pair "${pair}")
    string(REPLACE "\"" "\\\"" pair "${pair}")
    string(APPEND lines "    \"${pair}\",\n")
  endforeach()
  set(envdir ${CMAKE_CURRENT_BINARY_DIR}/${name}_env)
  file(GENERATE OUTPUT ${envdir}/test_env.h
       CONTENT "// Generated: the environment of ${name}.\nstatic const char* const kTestEnv[] = {\n${lines}    nullptr};\n")
  add_executable(${name} ${Q_SOURCES} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${envdir})
  target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${Q_LABEL}" TIMEOUT ${Q_TIMEOUT})
endfunction()
