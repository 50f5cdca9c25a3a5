# The CheckHealth dialogs (Windows trees). An interface library like the service objects: its
# sources are compiled into each deliverable with that deliverable's record and dialog layout
# (builds/<name>/ on the include path); builds/dialogs.rc holds the templates.
if(NOT WIN32)
  return()
endif()

add_library(so_dialogs INTERFACE)
target_sources(so_dialogs INTERFACE
  ${CMAKE_CURRENT_LIST_DIR}/check_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_resources.cpp)
target_link_libraries(so_dialogs INTERFACE platform)
