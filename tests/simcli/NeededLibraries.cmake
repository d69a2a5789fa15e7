# cmake -DPROGRAM=FILE -DREQUIRED=lib,... -DFORBIDDEN=lib,... -P NeededLibraries.cmake
# Fails unless the ELF program or library FILE asks the dynamic loader for every REQUIRED library and for
# none of the FORBIDDEN ones. Names match without their version suffix (libQt6Core matches
# libQt6Core.so.6). The REQUIRED ones show that the list was really read.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND readelf --dynamic ${PROGRAM}
                OUTPUT_VARIABLE dynamic ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf cannot read ${PROGRAM}: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[([^].]+)[^]]*\\]" "\\1" name "${entry}")
  list(APPEND needed ${name})
endforeach()
message(STATUS "${PROGRAM} needs: ${needed}")
string(REPLACE "," ";" REQUIRED "${REQUIRED}")
string(REPLACE "," ";" FORBIDDEN "${FORBIDDEN}")
foreach(library IN LISTS REQUIRED)
  if(NOT library IN_LIST needed)
    message(FATAL_ERROR "${PROGRAM} does not need ${library}")
  endif()
endforeach()
foreach(library IN LISTS FORBIDDEN)
  if(library IN_LIST needed)
    message(FATAL_ERROR "${PROGRAM} needs ${library}, which it must not")
  endif()
endforeach()
