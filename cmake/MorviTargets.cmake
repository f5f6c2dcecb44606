# One static library per top-level folder, one test executable per folder,
# one benchmark executable per area. Sources are globbed so that adding a file
# never needs an edit here.

# Unity batches: each target's sources are compiled a few at a time through
# generated files that include them by their path from the source root, so
# that the generated text is the same in every clone and ccache can share it.
# Files of one folder are batched together; a source whose file-local names
# clash with a neighbour's must be renamed, not excluded. The dev preset turns
# it on. A clash is reported in a source "included from"
# <build>/unity/<target>/batch_<n>.cpp, which lists the neighbours; configure
# a second binary folder with -DMORVI_UNITY=OFF to build each source alone
# (README.md, "Unity builds").
option(MORVI_UNITY "Compile sources in unity batches" OFF)
set(MORVI_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

# Precompiled headers: the standard headers most sources include, for every
# library, and GoogleTest with them for the tests (one header shared by every
# test executable). Presets without it still compile each source on its own
# includes, which keeps those honest.
option(MORVI_PCH "Precompile common standard library and GoogleTest headers" OFF)
set(MORVI_PCH_STD_HEADERS
    <algorithm> <array> <cmath> <cstdint> <functional> <limits> <map> <memory> <numbers> <optional> <set> <span>
    <stdexcept> <string> <string_view> <utility> <variant> <vector>)

# morvi_precompile_std(<target>): the standard headers, precompiled once for
# the first library and reused by the others (they share every flag; GCC's
# -Winvalid-pch would say if one stopped matching). C++ sources only: a
# library with C sources would need the headers wrapped in
# $<COMPILE_LANGUAGE:CXX>.
function(morvi_precompile_std target)
  if(NOT MORVI_PCH)
    return()
  endif()
  get_property(_donor GLOBAL PROPERTY MORVI_STD_PCH_TARGET)
  if(_donor)
    target_precompile_headers(${target} REUSE_FROM ${_donor})
  else()
    target_precompile_headers(${target} PRIVATE ${MORVI_PCH_STD_HEADERS})
    set_property(GLOBAL PROPERTY MORVI_STD_PCH_TARGET ${target})
  endif()
endfunction()

# The source check (cmake/SourceCheck.cmake) can take a share of the sources
# in one build, to keep a cold build cheap: every source listed in
# MORVI_SOURCE_CHECK_RECENT (a file of paths from the source root, one a line:
# what the latest changes touched) and, of the others, one in
# MORVI_SOURCE_CHECK_SHARE, picked by a hash of the path offset by
# MORVI_SOURCE_CHECK_ROTATION, so that successive rotations cover every source.
set(MORVI_SOURCE_CHECK_SHARE 1 CACHE STRING "Parse one source in this many alone (1: every one)")
set(MORVI_SOURCE_CHECK_ROTATION 0 CACHE STRING "Which share of the sources the source check parses")
set(MORVI_SOURCE_CHECK_RECENT "" CACHE FILEPATH "Sources the source check always parses (paths from the source root)")

# morvi_source_check_wanted(<source> <out_var>): whether this build parses
# <source> alone.
function(morvi_source_check_wanted source out_var)
  set(${out_var} TRUE PARENT_SCOPE)
  if(MORVI_SOURCE_CHECK_SHARE LESS_EQUAL 1)
    return()
  endif()
  file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${source})
  get_property(_loaded GLOBAL PROPERTY MORVI_SOURCE_CHECK_RECENT_LOADED)
  if(NOT _loaded)
    set(_recent "")
    if(MORVI_SOURCE_CHECK_RECENT AND EXISTS ${MORVI_SOURCE_CHECK_RECENT})
      file(STRINGS ${MORVI_SOURCE_CHECK_RECENT} _recent)
    endif()
    set_property(GLOBAL PROPERTY MORVI_SOURCE_CHECK_RECENT_LIST "${_recent}")
    set_property(GLOBAL PROPERTY MORVI_SOURCE_CHECK_RECENT_LOADED TRUE)
  endif()
  get_property(_recent GLOBAL PROPERTY MORVI_SOURCE_CHECK_RECENT_LIST)
  if(_relative IN_LIST _recent)
    return()
  endif()
  string(SHA1 _hash "${_relative}")
  string(SUBSTRING ${_hash} 0 6 _hex)
  math(EXPR _slot "(0x${_hex} + ${MORVI_SOURCE_CHECK_ROTATION}) % ${MORVI_SOURCE_CHECK_SHARE}")
  if(NOT _slot EQUAL 0)
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# morvi_note_proven_header(<source>): a source compiled on its own includes
# proves the header it includes first (by this project's rule, its own) self-
# contained, so the header check need not compile that header alone again.
function(morvi_note_proven_header source)
  file(STRINGS ${source} _first REGEX "^[ \t]*#" LIMIT_COUNT 1)
  if(_first MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+\\.h)\"")
    set_property(GLOBAL APPEND PROPERTY MORVI_PROVEN_HEADERS ${CMAKE_MATCH_1})
  endif()
endfunction()

# morvi_unity_sources(<target> <out_var> <sources...>): the sources to compile.
function(morvi_unity_sources target out_var)
  set(_sources ${ARGN})
  if(NOT MORVI_UNITY OR MORVI_UNITY_BATCH LESS 2)
    set(${out_var} ${_sources} PARENT_SCOPE)
    return()
  endif()
  list(SORT _sources)
  set(_dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(_result "")
  set(_batch "")
  set(_batch_folder "")
  set(_count 0)
  set(_index 0)
  foreach(source IN LISTS _sources ITEMS "")
    set(_folder "")
    if(source)
      get_filename_component(_folder ${source} DIRECTORY)
    endif()
    list(LENGTH _batch _size)
    if(_size GREATER 0 AND (NOT _folder STREQUAL _batch_folder OR _size GREATER_EQUAL MORVI_UNITY_BATCH))
      # The sources cmake/SourceCheck.cmake parses alone: those after the
      # first of a batch (the first sees no neighbour), or with precompiled
      # headers, which hide a missing standard include, every one.
      set(_candidates ${_batch})
      if(NOT MORVI_PCH)
        # The first member (or a source alone in its batch) is compiled with
        # nothing before it, which proves its own header as well.
        list(POP_FRONT _candidates _first_member)
        morvi_note_proven_header(${_first_member})
      endif()
      set(_checked "")
      if(COMMAND morvi_check_sources_alone)
        foreach(member IN LISTS _candidates)
          morvi_source_check_wanted(${member} _wanted)
          if(_wanted)
            list(APPEND _checked ${member})
            morvi_note_proven_header(${member})
          endif()
        endforeach()
      endif()
      set_property(GLOBAL APPEND PROPERTY MORVI_UNITY_SOURCES_${target} ${_checked})
      if(_size EQUAL 1)
        list(APPEND _result ${_batch})
      else()
        set(_text "")
        foreach(member IN LISTS _batch)
          file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${member})
          string(APPEND _text "#include \"${_relative}\"\n")
        endforeach()
        set(_file ${_dir}/batch_${_index}.cpp)
        file(CONFIGURE OUTPUT ${_file} CONTENT "${_text}")
        list(APPEND _result ${_file})
        math(EXPR _index "${_index} + 1")
      endif()
      set(_batch "")
    endif()
    if(source)
      list(APPEND _batch ${source})
      set(_batch_folder ${_folder})
    endif()
  endforeach()
  if(COMMAND morvi_check_sources_alone)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL morvi_check_sources_alone [[${target}]])")
  endif()
  set(${out_var} ${_result} PARENT_SCOPE)
endfunction()

# morvi_library(<folder> [LOWER_LAYERS] [FLAT] [SOURCE_DIRS <folders...>] [DEPS <libs...>]
#               [PUBLIC_LIBS <system libs...>] [PRIVATE_LIBS <system libs...>])
# LOWER_LAYERS links every layer library defined before this one. Sources are
# <folder>/ with its subfolders; FLAT leaves the subfolders out; SOURCE_DIRS
# (relative to the source root, each with its subfolders) replaces <folder>/,
# which then only names the library morvi_<folder>.
function(morvi_library folder)
  cmake_parse_arguments(ARG "LOWER_LAYERS;FLAT" "" "SOURCE_DIRS;DEPS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_LOWER_LAYERS)
    foreach(layer IN LISTS MORVI_LAYERS)
      if(layer STREQUAL folder)
        break()
      endif()
      if(TARGET morvi_${layer})
        list(APPEND ARG_DEPS morvi_${layer})
      endif()
    endforeach()
  endif()
  set(_dirs ${folder})
  if(ARG_SOURCE_DIRS)
    set(_dirs ${ARG_SOURCE_DIRS})
  endif()
  set(_glob GLOB_RECURSE)
  if(ARG_FLAT)
    set(_glob GLOB)
  endif()
  set(_sources "")
  foreach(dir IN LISTS _dirs)
    file(${_glob} _found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND _sources ${_found})
  endforeach()
  set(_target morvi_${folder})
  if(_sources)
    morvi_unity_sources(${_target} _sources ${_sources})
    add_library(${_target} STATIC ${_sources})
    morvi_precompile_std(${_target})
    target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
    target_link_libraries(${_target} PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  endif()
endfunction()

set(MORVI_TEST_OPTIMIZATION "" CACHE STRING "Optimisation option for test sources in optimised builds (empty: as the libraries)")

# morvi_test_compile_options(<target>): what every test source compiles with.
function(morvi_test_compile_options target)
  if(MORVI_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:${MORVI_TEST_OPTIMIZATION}>)
  endif()
endfunction()

# morvi_tests(<folder> DEPS <libs...> [EXTRA_LIBS ...])
# Builds tests/<folder>/**/*.cpp into <folder>_tests with the shared test main.
function(morvi_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  # tests/<folder>/support/ holds fixtures that later folders' tests build on:
  # a library of its own, linked by this folder's tests and by theirs.
  file(GLOB_RECURSE _support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/support/*.cpp)
  if(_support)
    list(REMOVE_ITEM _sources ${_support})
    add_library(${folder}_test_fixtures STATIC ${_support})
    morvi_test_compile_options(${folder}_test_fixtures)
    if(MORVI_PCH)
      target_precompile_headers(${folder}_test_fixtures REUSE_FROM morvi_test_support)
    endif()
    target_link_libraries(${folder}_test_fixtures PUBLIC morvi_test_support ${ARG_DEPS})
    list(APPEND ARG_EXTRA_LIBS ${folder}_test_fixtures)
  endif()
  if(NOT _sources)
    return()
  endif()
  set(_target ${folder}_tests)
  morvi_unity_sources(${_target} _sources ${_sources})
  add_executable(${_target} ${_sources})
  morvi_test_compile_options(${_target})
  if(MORVI_PCH)
    target_precompile_headers(${_target} REUSE_FROM morvi_test_support)
  endif()
  target_link_libraries(${_target} PRIVATE morvi_test_support ${ARG_DEPS} ${ARG_EXTRA_LIBS})
  gtest_discover_tests(${_target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${folder} TIMEOUT 300)
endfunction()

# Whether the geometry reference library (Open CASCADE) and every toolkit
# named are usable. Its packaged configuration names libraries (TBB among
# them) that may be missing, so each toolkit's link interface is checked too.
function(morvi_geometry_reference_usable out area)
  set(${out} FALSE PARENT_SCOPE)
  find_package(OpenCASCADE QUIET)
  if(NOT OpenCASCADE_FOUND)
    return()
  endif()
  foreach(toolkit IN LISTS ARGN)
    if(NOT TARGET ${toolkit})
      return()
    endif()
    get_target_property(links ${toolkit} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(IS_ABSOLUTE "${link}" AND NOT EXISTS "${link}")
        message(STATUS "bench_${area}: ${link} is missing; no Open CASCADE comparison")
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
  set(OpenCASCADE_INCLUDE_DIR ${OpenCASCADE_INCLUDE_DIR} PARENT_SCOPE)
endfunction()

# morvi_bench(<area> DEPS <libs...> [DEFINES <...>] [REFERENCE_TOOLKITS <...>])
# With REFERENCE_TOOLKITS the comparison with the geometry reference library is
# compiled (MORVI_BENCH_WITH_OCCT) only when those toolkits are usable.
function(morvi_bench area)
  cmake_parse_arguments(ARG "" "" "DEPS;DEFINES;REFERENCE_TOOLKITS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${area}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  set(_with_reference FALSE)
  if(ARG_REFERENCE_TOOLKITS)
    morvi_geometry_reference_usable(_with_reference ${area} ${ARG_REFERENCE_TOOLKITS})
  endif()
  set(_target bench_${area})
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${_target} PRIVATE ${ARG_DEFINES})
  if(_with_reference)
    target_link_libraries(${_target} PRIVATE ${ARG_REFERENCE_TOOLKITS})
    target_compile_definitions(${_target} PRIVATE MORVI_BENCH_WITH_OCCT=1)
    target_include_directories(${_target} SYSTEM PRIVATE ${OpenCASCADE_INCLUDE_DIR})
  endif()
endfunction()
