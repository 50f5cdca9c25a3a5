# Portable parts of the service-object runtime, built in every tree.
#   opos_codes             header-only OPOS codes, numbers and property tables
#   opos_service_portable  the debug log (with the storing setters' lines); its small platform
#                          layer is picked by the tree
find_package(Threads REQUIRED)

add_library(opos_codes INTERFACE)
target_include_directories(opos_codes INTERFACE ${PROJECT_ROOT})

if(WIN32)
  set(debug_log_platform_source debug_log_platform_win.cpp)
else()
  set(debug_log_platform_source debug_log_platform_posix.cpp)
endif()

add_library(opos_service_portable STATIC
  ${CMAKE_CURRENT_LIST_DIR}/debug_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setter_log_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${debug_log_platform_source})
target_link_libraries(opos_service_portable PUBLIC opos_codes Threads::Threads)
