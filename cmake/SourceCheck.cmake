# Every source that a unity batch compiles after a neighbour (with
# precompiled headers, every source of a batched target) also compiles on its
# own includes: the presets without batches (debug, asan, tsan, fuzz) would
# otherwise be the first to find a source that leans on a neighbour.
#
# Each such source is parsed once more, alone and with its target's own
# flags, include folders, definitions and libraries, but only parsed
# (-fsyntax-only): no code is generated, and ccache keeps the result of an
# unchanged source (with the dependency file Ninja reads), so a warm build
# pays almost nothing. The check's objects are empty files nothing links.
# morvi_unity_sources() schedules the check of each batched target.

set(MORVI_SOURCE_CHECK_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/source_check_launcher.sh)

# morvi_check_sources_alone(<target>): the object library <target>_alone.
# Runs deferred, at the end of the folder that made <target>, so that the
# target's settings are final and the folder's imported targets are in scope.
function(morvi_check_sources_alone target)
  get_property(_sources GLOBAL PROPERTY MORVI_UNITY_SOURCES_${target})
  if(NOT _sources)
    return()
  endif()
  set(_check ${target}_alone)
  add_library(${_check} OBJECT ${_sources})
  get_target_property(_links ${target} LINK_LIBRARIES)
  if(_links)
    target_link_libraries(${_check} PRIVATE ${_links})
  endif()
  # The target's own include folders, as the target has them: the source
  # root (and any folder of generated files in the build tree) is an ordinary
  # one, every other folder was added as a system folder (a reference
  # library's headers, or the project's stand-in for one). The target's
  # properties do not say which, so this rule decides.
  get_target_property(_includes ${target} INCLUDE_DIRECTORIES)
  if(NOT _includes)
    set(_includes "")
  endif()
  foreach(dir IN LISTS _includes)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${dir}" _generated)
    if(dir STREQUAL CMAKE_SOURCE_DIR OR _generated)
      target_include_directories(${_check} PRIVATE ${dir})
    else()
      target_include_directories(${_check} SYSTEM PRIVATE ${dir})
    endif()
  endforeach()
  get_target_property(_definitions ${target} COMPILE_DEFINITIONS)
  if(_definitions)
    target_compile_definitions(${_check} PRIVATE ${_definitions})
  endif()
  get_target_property(_options ${target} COMPILE_OPTIONS)
  if(_options)
    target_compile_options(${_check} PRIVATE ${_options})
  endif()
  target_compile_options(${_check} PRIVATE -fsyntax-only)
  set(_launcher sh ${MORVI_SOURCE_CHECK_LAUNCHER})
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND _launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  set_target_properties(${_check} PROPERTIES
      CXX_COMPILER_LAUNCHER "${_launcher}"
      # Tools reading compile_commands.json want one entry per source.
      EXPORT_COMPILE_COMMANDS OFF)
endfunction()
