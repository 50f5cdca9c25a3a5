# Test helpers shared by every folder's tests.
#   add_host_gtest(name SOURCES a.cpp ... LIBS lib ...)   native tree, sanitizers on, each case
#                                                         its own ctest entry
#   add_wine_gtest(name SOURCES a.cpp ... LIBS lib ... [PROPERTIES prop value ...])
#                                                         win64 tree, the whole program as one
#                                                         Wine run; PROPERTIES go to it (e.g.
#                                                         RESOURCE_LOCK for shared machine state)
#   add_portable_gtest(name SOURCES a.cpp ... LIBS lib ...)
#                                                         portable cases: name natively and
#                                                         name_wine under Wine
# Native cases are listed at test time (PRE_TEST). Under Wine a program start costs more than
# most cases take, so each program runs once; gtest names the cases that failed in its output.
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
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  limit_wine_tests_here()
  if(T_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
  endif()
endfunction()

function(add_portable_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_host_gtest(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  add_wine_gtest(${name}_wine SOURCES ${T_SOURCES} LIBS ${T_LIBS})
endfunction()

# Each service-object library keeps its open ports in a table of four slots shared by every
# process that loads it (a program that links a port class itself has a table of its own), so no
# more than four suites against simulated printers may hold ports of one table at once (a fifth
# claim times out). Each shard below takes one slot of its table's resource, <table>_slot; ctest
# hands them out from the resource file written here, build/win64/sim-e2e-slots.json, which
# scripts/run-tests hands to ctest.
set(SIM_E2E_TABLE_SLOTS 4)
set(SIM_E2E_SLOT_FILE ${CMAKE_BINARY_DIR}/sim-e2e-slots.json)

# Adds `table` to the resource file (rewritten whole with every table so far).
function(_sim_e2e_slot_resource table out)
  string(TOLOWER "${table}" resource)
  string(REGEX REPLACE "[^a-z0-9_]" "_" resource "${resource}_slot")
  set_property(GLOBAL APPEND PROPERTY SIM_E2E_SLOT_RESOURCES ${resource})
  get_property(all GLOBAL PROPERTY SIM_E2E_SLOT_RESOURCES)
  list(REMOVE_DUPLICATES all)
  math(EXPR last "${SIM_E2E_TABLE_SLOTS} - 1")
  set(groups)
  foreach(r ${all})
    set(ids)
    foreach(i RANGE 0 ${last})
      list(APPEND ids "{\"id\": \"${i}\", \"slots\": 1}")
    endforeach()
    list(JOIN ids ", " ids)
    list(APPEND groups "\"${r}\": [${ids}]")
  endforeach()
  list(JOIN groups ",\n      " groups)
  file(WRITE ${SIM_E2E_SLOT_FILE}
       "{\n  \"version\": {\"major\": 1, \"minor\": 0},\n  \"local\": [\n    {\n      ${groups}\n    }\n  ]\n}\n")
  set(${out} ${resource} PARENT_SCOPE)
endfunction()

# add_sim_e2e(name EXE target [SHARDS n] [TRANSPORT t] [TABLE t] [ARGS runner-args ...]
#             [TIMEOUT s] [PROPERTIES prop value ...])
#   win64 tree: runs a gtest program under Wine against the simulated printer of transport t's
#   rig (tests/support/rigs/t.rig, com unless given), split into n ctest entries name_0 ..
#   name_<n-1> (gtest sharding), each with its own printer on its own port, so that the shards
#   run side by side. TABLE names whose port table the shards hold slots of: the rig's library,
#   or the program itself when it links a port class (the default without a TRANSPORT).
function(add_sim_e2e name)
  if(NOT TREE STREQUAL "win64")
    return()
  endif()
  cmake_parse_arguments(T "" "EXE;SHARDS;TIMEOUT;TRANSPORT;TABLE" "ARGS;PROPERTIES" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_TABLE)
    set(T_TABLE ${T_EXE})
  endif()
  set(transport)
  if(T_TRANSPORT)
    set(transport --transport ${T_TRANSPORT})
  endif()
  _sim_e2e_slot_resource(${T_TABLE} resource)
  limit_wine_tests_here()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE 0 ${last})
    add_test(NAME ${name}_${i}
             COMMAND ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${i}
                     ${PROJECT_ROOT}/tests/support/run_sim_e2e.sh ${PROJECT_ROOT}
                     $<TARGET_FILE:${T_EXE}> ${transport} ${T_ARGS}
             WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name}_${i} PROPERTIES TIMEOUT ${T_TIMEOUT}
                         RESOURCE_GROUPS "${resource}:1" ${T_PROPERTIES})
  endforeach()
endfunction()

# The transports whose rigs the printer and drawer suites run against: the serial library on a
# pseudo-terminal, the USB library through the USB rig, the Ethernet library on TCP 127.0.0.1 and
# the parallel library on an LPT port.
set(E2E_TRANSPORTS "com;usb;tcp;lpt" CACHE STRING "transports (tests/support/rigs/*.rig) of the end-to-end suites")

# rig_library(transport out): the library file a transport's rig tests ("Serivo.dll").
function(rig_library transport out)
  set(rig ${PROJECT_ROOT}/tests/support/rigs/${transport}.rig)
  if(NOT EXISTS ${rig})
    message(FATAL_ERROR "E2E_TRANSPORTS names ${transport}, which has no rig (${rig})")
  endif()
  file(STRINGS ${rig} line REGEX "^library=")
  string(REGEX REPLACE "^library=\"?([^\"]*)\"?$" "\\1" library "${line}")
  set(${out} ${library} PARENT_SCOPE)
endfunction()

# add_rig_e2e(name EXE target [SHARDS n] [PROPERTIES prop value ...])
#   add_sim_e2e for each transport of E2E_TRANSPORTS: ctest entries name.<transport>_<shard>,
#   against that rig's library, holding slots of its port table.
function(add_rig_e2e name)
  if(NOT TREE STREQUAL "win64")
    return()
  endif()
  cmake_parse_arguments(T "" "EXE;SHARDS" "PROPERTIES" ${ARGN})
  foreach(transport ${E2E_TRANSPORTS})
    rig_library(${transport} library)
    string(REGEX REPLACE "\\.dll$" "" target "${library}")
    add_dependencies(${T_EXE} ${target})
    # The rig's own programs (`targets=` in its file: the USB rig's bridge and SETUPAPI.DLL).
    file(STRINGS ${PROJECT_ROOT}/tests/support/rigs/${transport}.rig needs REGEX "^targets=")
    if(needs)
      string(REGEX REPLACE "^targets=\"?([^\"]*)\"?$" "\\1" needs "${needs}")
      separate_arguments(needs)
      add_dependencies(${T_EXE} ${needs})
    endif()
    add_sim_e2e(${name}.${transport} EXE ${T_EXE} SHARDS ${T_SHARDS} TRANSPORT ${transport}
                TABLE ${target} PROPERTIES ${T_PROPERTIES})
  endforeach()
endfunction()

# limit_wine_tests_here(): every test of this folder (win64 tree) gets its time limit in the
# environment as WINE_RUN_LIMIT, with which cmake/wine-run.sh stops a program still running just
# before the limit and says so (ctest's own timeout kills without a word). A test without a
# TIMEOUT gets the one scripts/run-tests gives, so that the two agree. Done once the folder has
# added all its tests; add_wine_gtest and add_sim_e2e ask for it, a folder that calls add_test
# itself calls it.
set(WINE_TEST_DEFAULT_TIMEOUT 300)
function(_wine_tests_limit_here)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} TIMEOUT limit)
    if(NOT limit)
      set(limit ${WINE_TEST_DEFAULT_TIMEOUT})
      set_tests_properties(${t} PROPERTIES TIMEOUT ${limit})
    endif()
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT WINE_RUN_LIMIT=${limit})
  endforeach()
endfunction()
function(limit_wine_tests_here)
  if(NOT TREE STREQUAL "win64")
    return()
  endif()
  get_property(asked DIRECTORY PROPERTY WINE_TESTS_LIMITED)
  if(NOT asked)
    set_property(DIRECTORY PROPERTY WINE_TESTS_LIMITED 1)
    cmake_language(DEFER CALL _wine_tests_limit_here)
  endif()
endfunction()
