# The printer service object (Windows trees). An interface library: its sources are compiled
# into each deliverable (builds/) with its own record.
if(NOT WIN32)
  return()
endif()

add_library(so_printer INTERFACE)
target_sources(so_printer INTERFACE
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_lifecycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_status.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_watcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_writer_async.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_writer_transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_directio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_checkhealth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_paper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_stub_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_printer_picture_files.cpp)
target_link_libraries(so_printer INTERFACE printer_core so_runtime_portable so_events escpos_output)
