# Compiler, linker and cache settings shared by every target.

add_compile_options(-Wall -Wextra)
# Paths inside objects and debug information are relative to the source root, so
# that a fresh clone in another folder hits the same cache entries.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" MORVI_HAVE_LLD)
if(MORVI_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_program(MORVI_CCACHE ccache)
if(MORVI_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_morvi_launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${MORVI_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_morvi_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_morvi_launcher})
endif()

find_package(Threads REQUIRED)
