#!/bin/sh
# Compiler launcher of the source check (cmake/SourceCheck.cmake): runs the
# compile, which only parses, and then leaves the empty object Ninja expects,
# so that an unchanged source is not checked again in the same build folder.
# ccache's depend mode keys the result on the dependency file the compile
# writes anyway, so a cache miss costs no extra preprocessor run.
CCACHE_DEPEND=true "$@" || exit
object=
while [ "$#" -gt 0 ]; do
  if [ "$1" = "-o" ] && [ "$#" -gt 1 ]; then object=$2; fi
  shift
done
if [ -n "$object" ]; then : >"$object"; fi
