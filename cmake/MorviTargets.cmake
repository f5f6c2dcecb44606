# One static library per top-level folder, one test executable per folder,
# one benchmark executable per area. Sources are globbed so that adding a file
# never needs an edit here.

# morvi_library(<folder> [LOWER_LAYERS] [DEPS <libs...>] [PUBLIC_LIBS <system libs...>])
# LOWER_LAYERS links every layer library defined before this one.
function(morvi_library folder)
  cmake_parse_arguments(ARG "LOWER_LAYERS" "" "DEPS;PUBLIC_LIBS" ${ARGN})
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
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  set(_target morvi_${folder})
  if(_sources)
    add_library(${_target} STATIC ${_sources})
    target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  endif()
endfunction()

# morvi_tests(<folder> DEPS <libs...> [EXTRA_LIBS ...])
# Builds tests/<folder>/*.cpp into <folder>_tests with the shared test main.
function(morvi_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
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

# morvi_bench(<area> DEPS <libs...> [OPTIONAL_REFS <targets...>])
function(morvi_bench area)
  cmake_parse_arguments(ARG "" "" "DEPS;DEFINES" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${area}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  set(_target bench_${area})
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${_target} PRIVATE ${ARG_DEFINES})
endfunction()
