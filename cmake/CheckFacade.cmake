# Fails when an object of the platform core calls the core's own public API
# (a function of the global namespace that the core defines, such as
# SendMessageA or DestroyWindow) instead of the internal function under it.
# The API files are a facade over the desktop's model: they call into it,
# never each other, and the model never calls back up through them.
#
#   cmake -DNM=<nm> -DOBJECTS=<a.o|b.o|...> -P cmake/CheckFacade.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT NM OR NOT OBJECTS)
  message(FATAL_ERROR "set NM and OBJECTS (separated by |)")
endif()
string(REPLACE "|" ";" objects "${OBJECTS}")

# Global-namespace functions mangle as _Z followed by the name's length;
# anything in a namespace or class starts _ZN.
set(api "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} --defined-only -g ${object} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${object}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ T _Z[0-9][^\n]*" defined "${out}")
  foreach(line IN LISTS defined)
    string(REGEX REPLACE "^[0-9a-f]+ T " "" symbol "${line}")
    list(APPEND api "${symbol}")
    get_filename_component(name ${object} NAME)
    set(owner_${symbol} ${name})
  endforeach()
endforeach()
list(LENGTH api count)
if(count EQUAL 0)
  message(FATAL_ERROR "no public API found in the objects: the check would pass whatever they call")
endif()

set(failures "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} -u ${object} OUTPUT_VARIABLE out)
  string(REGEX MATCHALL "U _Z[0-9][^\n]*" used "${out}")
  get_filename_component(name ${object} NAME)
  foreach(line IN LISTS used)
    string(REGEX REPLACE "^U " "" symbol "${line}")
    if(symbol IN_LIST api)
      string(APPEND failures "\n  ${name} calls ${symbol} (the API, in ${owner_${symbol}})")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "the core calls its own public API; call the internal function instead:${failures}")
endif()
message(STATUS "${count} API functions, none called from inside the core")
