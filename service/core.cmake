# Portable printer logic: settings from the registry, status-to-event rules, bitmap slots,
# picture files, the asynchronous output queue.
# Built in every tree and tested natively; the Windows trees add the registry-backed source.
if(WIN32)
  set(picture_file_open_source picture_file_open_win.cpp)
else()
  set(picture_file_open_source picture_file_open_posix.cpp)
endif()
add_library(printer_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_rules_parallel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_change_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_slots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${picture_file_open_source}
  ${CMAKE_CURRENT_LIST_DIR}/printer_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_job_list.cpp)
target_include_directories(printer_core PUBLIC ${PROJECT_ROOT})
target_link_libraries(printer_core PUBLIC opos_codes escpos_protocol Threads::Threads)

# The registry side of the settings reader, for the Windows trees.
if(WIN32)
  target_sources(printer_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/printer_settings_registry.cpp)
  target_link_libraries(printer_core PUBLIC advapi32)
endif()
