# Test helpers shared by every folder's tests.
#   add_host_gtest(name SOURCES a.cpp ... LIBS lib ...)   native tree, sanitizers on
#   add_wine_gtest(name SOURCES a.cpp ... LIBS lib ... [PROPERTIES prop value ...])
#                                                         win64 tree, each case run under Wine;
#                                                         PROPERTIES go to every case (e.g.
#                                                         RESOURCE_LOCK for shared machine state)
# Cases are listed at test time (PRE_TEST), so building never needs Wine.
function(add_host_gtest name)
  if(NOT TREE STREQUAL "host")
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

function(add_wine_gtest name)
  if(NOT TREE STREQUAL "win64")
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  set(extra)
  if(T_PROPERTIES)
    set(extra PROPERTIES ${T_PROPERTIES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${extra})
endfunction()
