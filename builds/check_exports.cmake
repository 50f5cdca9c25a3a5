# Run after linking a service-object library: it must export the four COM entry points by their
# plain names and import no compiler runtime DLL (a COM server is loaded into applications that
# do not ship one). Usage: cmake -DOBJDUMP=... -DLIBRARY=... -P check_exports.cmake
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
