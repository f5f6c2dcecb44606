# One static library per top-level folder, one test executable per folder,
# one benchmark executable per area. Sources are globbed so that adding a file
# never needs an edit here.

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
    add_library(${_target} STATIC ${_sources})
    target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
    target_link_libraries(${_target} PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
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
    target_link_libraries(${folder}_test_fixtures PUBLIC morvi_test_support ${ARG_DEPS})
    list(APPEND ARG_EXTRA_LIBS ${folder}_test_fixtures)
  endif()
  if(NOT _sources)
    return()
  endif()
  set(_target ${folder}_tests)
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE morvi_test_support ${ARG_DEPS} ${ARG_EXTRA_LIBS})
  target_compile_definitions(${_target} PRIVATE
      MORVI_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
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
