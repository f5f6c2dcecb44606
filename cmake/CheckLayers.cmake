cmake_minimum_required(VERSION 3.25)

# Fails when an #include reaches a folder above the including one.
# Run as: cmake -DROOT=<source root> "-DLAYERS=platform;runtime;..." -P CheckLayers.cmake
# The layer order is the build's own MORVI_LAYERS; app/ sits on top of them all.
# Tests and benchmarks of a folder obey the same order as the folder itself,
# and tests/<folder>/support/ may be used by the tests of later folders.

list(APPEND LAYERS app)
set(_index 0)
foreach(layer IN LISTS LAYERS)
  set(_rank_${layer} ${_index})
  math(EXPR _index "${_index} + 1")
endforeach()

# Folders whose tiers only the window-using layers may include.
set(_window_system_only ${WINDOW_SYSTEM_FOLDERS})
set(_window_system_users windows app)

function(_owning_layer path out)
  string(REGEX MATCH "^(tests|bench)/([^/]+)/" _m "${path}")
  if(_m)
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "^([^/]+)/" _m "${path}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${ROOT}"
     "${ROOT}/*.h" "${ROOT}/*.cpp" "${ROOT}/*.c")
set(_violations "")
foreach(file IN LISTS _files)
  if(file MATCHES "^(build|fuzz|\\.)" OR file MATCHES "/CMakeFiles/")
    continue()
  endif()
  _owning_layer("${file}" _from)
  if(NOT DEFINED _rank_${_from})
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _target "${line}")
    if(NOT _target MATCHES "/")
      continue()
    endif()
    _owning_layer("${_target}" _to)
    if(NOT DEFINED _rank_${_to})
      continue()
    endif()
    if(_target MATCHES "^(tests|bench)/" AND NOT _target MATCHES "^(tests|bench)/[^/]+/support/"
       AND NOT _to STREQUAL _from)
      list(APPEND _violations "${file}: ${_target} (another folder's tests are not support)")
    endif()
    if(_rank_${_to} GREATER _rank_${_from})
      list(APPEND _violations "${file}: ${_target} (${_from} may not use ${_to})")
    endif()
    foreach(tier IN LISTS _window_system_only)
      if(_target MATCHES "^${tier}/" AND NOT _from IN_LIST _window_system_users
         AND NOT file MATCHES "^(tests/|)platform/")
        list(APPEND _violations "${file}: ${_target} (only windows/ and app/ use the window system)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_violations)
  list(JOIN _violations "\n  " _text)
  message(FATAL_ERROR "Includes that reach the wrong way:\n  ${_text}")
endif()
list(LENGTH _files _count)
message(STATUS "Layering holds across ${_count} files")
