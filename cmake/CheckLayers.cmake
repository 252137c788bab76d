# Reads the includes of the product's sources and fails on any that goes up
# or sideways against the layer graph below, and on any cycle between
# folders. The linker catches only some of these: every target shares one
# include root, so a wrong include compiles until a symbol goes missing.
#
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckLayers.cmake

# Each folder and the folders it may include, top to bottom. A folder may
# always include its own files.
set(layers
  "app:frame,framework"
  "frame:framework"
  "framework:platform/api"
  "platform/process:platform/accessibility,platform/session,platform/core,platform/backends/scaling,platform/backends,platform/gfx,platform/api,platform/text"
  "platform/accessibility:platform/chrome,platform/core,platform/backends,platform/gfx,platform/api,platform/text"
  "platform/session:platform/core,platform/backends,platform/gfx,platform/api,platform/text"
  "platform/chrome:platform/core,platform/backends,platform/gfx,platform/api,platform/text"
  "platform/core:platform/backends,platform/gfx,platform/api,platform/text"
  "platform/backends/x11:platform/backends,platform/gfx,platform/api,platform/text"
  "platform/backends/headless:platform/backends,platform/gfx,platform/api,platform/text"
  "platform/backends/scaling:platform/backends,platform/gfx,platform/api,platform/text"
  "platform/backends:platform/gfx,platform/api"
  "platform/gfx:platform/api"
  "platform/api:"
  "platform/text:")

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "set SOURCE_DIR to the checkout")
endif()

set(folders "")
foreach(entry IN LISTS layers)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(LENGTH parts count)
  set(allowed "")
  if(count GREATER 1)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  list(APPEND folders ${folder})
  set(allowed_${folder} ${allowed})
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    message(SEND_ERROR "layer folder ${folder} does not exist")
  endif()
endforeach()

# The folder of the graph a path belongs to: the longest one that holds it.
function(owning_folder path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    string(LENGTH "${best}" best_length)
    if(head STREQUAL folder AND length GREATER best_length)
      string(SUBSTRING "${path}/" ${length} 1 separator)
      if(separator STREQUAL "/")
        set(best ${folder})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations 0)
set(edges "")
foreach(folder IN LISTS folders)
  file(GLOB sources RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
      if(NOT EXISTS "${SOURCE_DIR}/${target}")
        get_filename_component(here "${source}" DIRECTORY)
        if(EXISTS "${SOURCE_DIR}/${here}/${target}")
          continue()  # a file beside it
        endif()
        message(SEND_ERROR "${source}: includes \"${target}\", which is not a path from the checkout's root")
        math(EXPR violations "${violations} + 1")
        continue()
      endif()
      owning_folder("${target}" to)
      if(to STREQUAL folder)
        continue()
      endif()
      if(to STREQUAL "" OR NOT to IN_LIST allowed_${folder})
        if(to STREQUAL "")
          set(to "outside the layers")
        endif()
        message(SEND_ERROR "${source}: includes \"${target}\" (${to}), which ${folder} may not use")
        math(EXPR violations "${violations} + 1")
      endif()
      list(APPEND edges "${folder}>${to}")
    endforeach()
  endforeach()
endforeach()

# A cycle needs an edge that the graph above does not allow, so it is
# already reported; this names the folders in it for whoever reads the log.
list(REMOVE_DUPLICATES edges)
function(visit folder path)
  if("${folder}" IN_LIST path)
    message(SEND_ERROR "include cycle between folders: ${path};${folder}")
    set(found_cycle TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(edge IN LISTS edges)
    if(edge MATCHES "^${folder}>(.*)$")
      visit("${CMAKE_MATCH_1}" "${path};${folder}")
      if(found_cycle)
        set(found_cycle TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()
set(found_cycle FALSE)
foreach(folder IN LISTS folders)
  visit("${folder}" "")
  if(found_cycle)
    math(EXPR violations "${violations} + 1")
    break()
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) break the layers")
endif()
list(LENGTH edges edge_count)
message(STATUS "layers hold: ${edge_count} folder-to-folder include edges, all downwards")
