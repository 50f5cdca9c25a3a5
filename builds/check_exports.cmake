# Run after linking a service-object library: it must export the four COM entry points by their
# plain names and import no compiler runtime DLL (a COM server is loaded into applications that
# do not ship one). Usage: cmake -DOBJDUMP=... -DLIBRARY=... [-DMAP=<link map> -DNO_SERIAL=ON] -P check_exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
foreach(entry DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
  if(NOT dump MATCHES "\\][ \t]+${entry}\n")
    message(FATAL_ERROR "${LIBRARY} does not export ${entry} undecorated")
  endif()
endforeach()
string(TOLOWER "${dump}" lower)
foreach(runtime libgcc libstdc\\+\\+ libwinpthread)
  if(lower MATCHES "dll name: ${runtime}")
    message(FATAL_ERROR "${LIBRARY} imports the ${runtime} runtime DLL")
  endif()
endforeach()

# A library of another transport carries nothing of the serial line: no class of it, and no
# import of the comm-port functions unless its own line drives a port through them.
if(NO_SERIAL AND NOT COMM_API)
  foreach(api SetCommState GetCommState GetCommModemStatus ClearCommError SetCommTimeouts
              GetCommTimeouts PurgeComm SetupComm EscapeCommFunction)
    if(dump MATCHES "[ \t]${api}\n")
      message(FATAL_ERROR "${LIBRARY} imports ${api}, a comm-port function")
    endif()
  endforeach()
endif()
# The linker's map names every archive member it took and every symbol it placed, whether or not
# the file keeps a symbol table (the shipped one does not).
if(NO_SERIAL)
  if(NOT EXISTS "${MAP}")
    message(FATAL_ERROR "no link map ${MAP} for ${LIBRARY}")
  endif()
  file(READ "${MAP}" map)
  if(NOT map MATCHES "Archive member included")
    message(FATAL_ERROR "${MAP} lists no archive member: not a map of this link")
  endif()
  if(map MATCHES "libserial_port\\.a|SerialLine|SerialPort")
    message(FATAL_ERROR "${LIBRARY} contains the serial port class (see ${MAP})")
  endif()
endif()
