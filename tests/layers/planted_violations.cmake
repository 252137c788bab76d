# The layer check must refuse an include that goes up, one that goes
# sideways and one that leaves the platform's API for its internals. Each
# case copies the product's folders, plants one include and expects the
# check to fail naming it; the unchanged copy must pass.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch> -P planted_violations.cmake
cmake_minimum_required(VERSION 3.25)

set(cases
  "platform/gfx/bitmap.h|platform/core/desktop.h|platform/gfx may not use"
  "platform/backends/x11/x11_atoms.h|platform/backends/headless/headless_backend.h|platform/backends/x11 may not use"
  "framework/cstring.h|platform/core/window.h|framework may not use"
  "frame/blink_frame.h|platform/api/types.h|frame may not use")

function(run_check tree result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures 0)
set(index 0)
foreach(case IN LISTS cases "")
  set(tree ${WORK_DIR}/tree-${index})
  math(EXPR index "${index} + 1")
  file(REMOVE_RECURSE ${tree})
  foreach(folder IN ITEMS app frame framework platform)
    file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${tree})
  endforeach()
  if(case STREQUAL "")
    run_check(${tree} result output)
    if(NOT result EQUAL 0)
      message(SEND_ERROR "the unchanged tree fails the check:\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
    continue()
  endif()
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 include)
  list(GET fields 2 expected)
  file(APPEND ${tree}/${file} "\n#include \"${include}\"\n")
  run_check(${tree} result output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(result EQUAL 0)
    message(SEND_ERROR "${file} including ${include} passed the check")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "${expected}")
    message(SEND_ERROR "${file} including ${include} failed without saying \"${expected}\":\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
