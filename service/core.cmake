# Portable printer logic: settings from the registry, status-to-event rules, bitmap slots,
# picture files, the asynchronous output queue, the storing setters' debug-log lines.
# Built in every tree and tested natively.
if(WIN32)
  set(picture_file_open_source picture_file_open_win.cpp)
else()
  set(picture_file_open_source picture_file_open_posix.cpp)
endif()
add_library(printer_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_rules_parallel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_change_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_slots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${picture_file_open_source}
  ${CMAKE_CURRENT_LIST_DIR}/printer_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setter_log_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_job_list.cpp)
target_include_directories(printer_core PUBLIC ${PROJECT_ROOT})
target_link_libraries(printer_core PUBLIC so_runtime_portable escpos_protocol Threads::Threads)

