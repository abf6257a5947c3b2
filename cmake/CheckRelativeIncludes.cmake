# cmake -DROOT=<source root> -DFOLDERS="<folder;...>" -P CheckRelativeIncludes.cmake
# Fails, naming each include, when a source or header under FOLDERS has a
# quoted include that is not written from an include root:
#  - one that climbs out of its folder ("../io/file_access.h"), which reaches
#    headers past the include roots that keep the layers' direction;
#  - one that names a file from the including file's own folder
#    ("visual/rasterizer.h" in servers/, "shape_2d_sw.h" in
#    servers/physics_2d/). The compiler looks there first, so the include
#    means something else in the source tree than in the area's include
#    root, where the own folder holds the area's files only.

set(globs "")
foreach(d IN LISTS FOLDERS)
  foreach(ext h hpp cpp c inc)
    list(APPEND globs ${ROOT}/${d}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files ${globs})
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  if(NOT lines)
    continue()
  endif()
  get_filename_component(dir ${f} DIRECTORY)
  file(RELATIVE_PATH rel ${ROOT} ${f})
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
    if(inc MATCHES "^\\.\\./")
      list(APPEND bad "${rel}: \"${inc}\" climbs out of its folder")
    elseif(EXISTS ${dir}/${inc} AND NOT IS_DIRECTORY ${dir}/${inc})
      file(RELATIVE_PATH from_root ${ROOT} ${dir}/${inc})
      list(APPEND bad "${rel}: \"${inc}\" is written from its own folder, not from a root (\"${from_root}\")")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " bad)
  message(FATAL_ERROR "Quoted includes must be written from an include root (\"core/io/file_access.h\"):\n  ${bad}")
endif()
