# Every project header compiles on its own (it includes what it uses), and all
# of them compile together in one unit (no two define the same name). Each
# check is one generated source, so ccache keeps unchanged headers free.

function(morvi_header_check)
  set(_headers "")
  foreach(layer IN LISTS MORVI_LAYERS ITEMS app)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${layer})
      file(GLOB_RECURSE _found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${layer}/*.h)
      list(APPEND _headers ${_found})
    endif()
  endforeach()
  list(SORT _headers)
  # Headers a source of the libraries already proves (compiled alone, with
  # the header first) are not compiled alone once more; they still go into
  # the unit of all headers, twice, which checks their include guards.
  get_property(_proven GLOBAL PROPERTY MORVI_PROVEN_HEADERS)
  set(_dir ${CMAKE_BINARY_DIR}/header_check)
  set(_sources "")
  set(_together "")
  foreach(header IN LISTS _headers)
    string(APPEND _together "#include \"${header}\"\n#include \"${header}\"\n")
    string(MAKE_C_IDENTIFIER "${header}" _name)
    set(_source ${_dir}/${_name}.cpp)
    if(header IN_LIST _proven)
      file(REMOVE ${_source})
      continue()
    endif()
    # Included twice: the second inclusion must be a no-op.
    set(_text "#include \"${header}\"\n#include \"${header}\"\n")
    if(EXISTS ${_source})
      file(READ ${_source} _old)
    else()
      set(_old "")
    endif()
    if(NOT _old STREQUAL _text)
      file(WRITE ${_source} "${_text}")
    endif()
    list(APPEND _sources ${_source})
  endforeach()
  file(CONFIGURE OUTPUT ${_dir}/all_headers_together.cpp CONTENT "${_together}")
  list(APPEND _sources ${_dir}/all_headers_together.cpp)

  add_library(morvi_header_check OBJECT ${_sources})
  # Only parsing matters; no optimisation keeps the check cheap.
  target_compile_options(morvi_header_check PRIVATE -O0 -g0)
  # The entry library links every layer, so every include folder and option is there.
  target_link_libraries(morvi_header_check PRIVATE morvi_app)
endfunction()
