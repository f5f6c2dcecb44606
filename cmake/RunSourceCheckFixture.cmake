cmake_minimum_required(VERSION 3.25)

# Shows that the source check fails where it must: over the fixture project
# in tests/data/source_check/, the unity batch builds but the check refuses
# the source that leans on its neighbour, and only that one.
# Run as: cmake -DROOT=<source root> -DWORK=<scratch folder> -DCXX=<compiler> -P RunSourceCheckFixture.cmake

file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${ROOT}/tests/data/source_check -B ${WORK} -G Ninja
            -DCMAKE_CXX_COMPILER=${CXX} -DMORVI_CMAKE_DIR=${ROOT}/cmake
    RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(_status)
  message(FATAL_ERROR "The fixture project does not configure:\n${_output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target morvi_leaning
                RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(_status)
  message(FATAL_ERROR "The fixture's unity batch should build (its neighbour hides the missing include):\n${_output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target morvi_leaning_alone -- -k 0
                RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _status)
  message(FATAL_ERROR "The source check passed a source that leans on its batch neighbour:\n${_output}")
endif()
string(REGEX MATCH "leaning/b_user\\.cpp:[0-9]+:[0-9]+: error: [^\n]*Widget[^\n]*" _refusal "${_output}")
if(NOT _refusal)
  message(FATAL_ERROR "The source check failed without naming b_user.cpp's missing Widget:\n${_output}")
endif()
# The first source of a batch sees no neighbour; the check leaves it out.
if(_output MATCHES "a_maker\\.cpp")
  message(FATAL_ERROR "The source check compiled the batch's first source as well:\n${_output}")
endif()
message(STATUS "Refused as it should be: ${_refusal}")

# A build that parses only a share of the sources still parses every source
# its list of recent changes names.
set(_shared ${WORK}-shared)
file(REMOVE_RECURSE ${_shared})
file(MAKE_DIRECTORY ${_shared})
file(WRITE ${_shared}/recent.txt "leaning/b_user.cpp\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${ROOT}/tests/data/source_check -B ${_shared}/build -G Ninja
            -DCMAKE_CXX_COMPILER=${CXX} -DMORVI_CMAKE_DIR=${ROOT}/cmake
            -DMORVI_SOURCE_CHECK_SHARE=1000003 -DMORVI_SOURCE_CHECK_RECENT=${_shared}/recent.txt
    RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(_status)
  message(FATAL_ERROR "The fixture project does not configure with a share:\n${_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${_shared}/build --target morvi_leaning_alone -- -k 0
                RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _status OR NOT _output MATCHES "leaning/b_user\\.cpp:[0-9]+:[0-9]+: error")
  message(FATAL_ERROR "A shared source check skipped a source its recent list names:\n${_output}")
endif()
message(STATUS "Refused in a shared check too: the recent list named it")
