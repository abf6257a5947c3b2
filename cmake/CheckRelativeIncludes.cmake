# cmake -DROOT=<source root> -DFOLDERS="<folder;...>" -P CheckRelativeIncludes.cmake
# Fails, naming each file, when a source under FOLDERS has a quoted include
# that climbs out of its folder ("../io/file_access.h"): such an include
# reaches headers past the include roots that keep the layers' direction.

set(globs "")
foreach(d IN LISTS FOLDERS)
  foreach(ext h hpp cpp c inc)
    list(APPEND globs ${ROOT}/${d}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files ${globs})
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
  if(lines)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    list(APPEND bad ${rel})
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n  " bad)
  message(FATAL_ERROR "Relative includes that climb out of their folder; include from the root instead (\"core/io/file_access.h\"):\n  ${bad}")
endif()
