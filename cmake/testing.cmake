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

# The serial library keeps its open COM ports in a table of four slots shared by every process
# that loads it, so no more than four suites against simulated printers may hold a port at once
# (a fifth claim times out). Each shard below takes one of four com_slot resources; ctest hands
# them out from cmake/sim-e2e-slots.json, which scripts/run-tests hands to ctest.

# add_sim_e2e(name EXE target [SHARDS n] [ARGS runner-args ...] [TIMEOUT s])
#   win64 tree: runs a gtest program under Wine against the simulated printer, split into n
#   ctest entries name_0 .. name_<n-1> (gtest sharding), each with its own printer on its own
#   COM port, so that the shards run side by side.
function(add_sim_e2e name)
  if(NOT TREE STREQUAL "win64")
    return()
  endif()
  cmake_parse_arguments(T "" "EXE;SHARDS;TIMEOUT" "ARGS" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE 0 ${last})
    add_test(NAME ${name}_${i}
             COMMAND ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${i}
                     ${PROJECT_ROOT}/tests/support/run_sim_e2e.sh ${PROJECT_ROOT}
                     $<TARGET_FILE:${T_EXE}> ${T_ARGS}
             WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name}_${i} PROPERTIES TIMEOUT ${T_TIMEOUT} RESOURCE_GROUPS "com_slot:1")
  endforeach()
endfunction()
