# What is shipped leaves the i686 tree as a vendor ships it: optimised, stripped, and with its
# debug information in a file beside it ("<file>.debug") that the stripped file names through a
# debug link, so that a debugger given the shipped file finds its symbols. Other trees keep their
# files whole (the tests and the benchmarks want symbols in place).
#   ship_stripped(<target>)
find_program(SHIP_OBJCOPY NAMES ${MINGW_TRIPLE}-objcopy objcopy)

function(ship_stripped target)
  if(NOT TREE STREQUAL "win32")
    return()
  endif()
  if(NOT SHIP_OBJCOPY)
    message(FATAL_ERROR "no objcopy for ${MINGW_TRIPLE}: the shipped files cannot be stripped")
  endif()
  # Run in the file's folder: the debug link holds the bare file name (and its checksum).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${SHIP_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${SHIP_OBJCOPY} --strip-debug --strip-unneeded
            --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
