# Writes one batch file (see cmake/Unity.cmake); run at build time.
#   -DOUT=<file> -DSRC_ROOT=<source root> -DKIND=ENGINE|TESTS -DFILES=<a.cpp|b.cpp|...>
# The file is replaced only when its text changes.

string(REPLACE "|" ";" files "${FILES}")
set(text "// Generated at build time by cmake/UnityBatch.cmake: a batch of sources compiled together.\n")
foreach(rel IN LISTS files)
  string(APPEND text "\n")
  if(KIND STREQUAL "TESTS")
    string(MAKE_C_IDENTIFIER "${rel}" id)
    string(APPEND text "#define QV_TEST_UNIT ${id}\n#include \"${rel}\"\n#undef QV_TEST_UNIT\n")
  else()
    string(APPEND text "#include \"${rel}\"\n")
  endif()
  # Macros a source defines are its own: the next source of the batch must
  # not see them.
  file(STRINGS ${SRC_ROOT}/${rel} defines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_][A-Za-z0-9_]*")
  set(names "")
  foreach(d IN LISTS defines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" name "${d}")
    list(APPEND names ${name})
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    if(NOT name STREQUAL "QV_TEST_UNIT")
      string(APPEND text "#undef ${name}\n")
    endif()
  endforeach()
endforeach()

set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
