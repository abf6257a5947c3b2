# The areas above the core: servers, drivers, scene, modules, main and the
# platform. Like the core's layers (core/CMakeLists.txt), each area is a
# folder (or a few files) and one static library, and it sees only its own
# headers and those of the areas it declares, so an include against the
# direction fails to compile.
#
# How: every header of an area is reachable only through an include root of
# the area's own in the build folder (build/<cfg>/layers/<area>/<path> is a
# link to the header at <path>), which the library hands on to the areas
# that depend on it. Headers are linked one by one, not by folder, so an
# area such as servers/ does not show the headers of servers/visual/, which
# is an area of its own. No engine area has an include root that shows the
# whole tree.
#
# A new area is one qv_area() call in the top CMakeLists.txt; its name
# (the target without "qv_") must also be in QV_AREAS_ABOVE_CORE there, so
# that report file names do not show its include root.
#
# qv_area(<target> [DIRS <folders...>] [FILES <files...>] [EXCLUDE <files...>]
#         [DEPS <targets...>] [LIBS <libraries...>])
#   DIRS    folders (relative to the source root) whose .cpp/.c sources and
#           headers belong to the area; subfolders are not included
#   FILES   single files that belong to it (registration files, say)
#   EXCLUDE files of DIRS that do not
#   DEPS    the areas and core layers it includes; handed on to its dependents
#   LIBS    outside libraries it links

set(QV_AREA_HEADER_GLOBS *.h *.hpp *.inc *.gen.h *.glsl)

function(qv_area target)
  cmake_parse_arguments(A "" "" "DIRS;FILES;EXCLUDE;DEPS;LIBS" ${ARGN})
  string(REGEX REPLACE "^qv_" "" name ${target})
  if(NOT name IN_LIST QV_AREAS_ABOVE_CORE)
    message(FATAL_ERROR "qv_area(${target}): add \"${name}\" to QV_AREAS_ABOVE_CORE")
  endif()
  set(root ${QV_LAYER_ROOT}/${name})
  # Made anew at every configure, so a header that moved out of the area is
  # no longer reachable through it.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})

  set(files "")
  foreach(d IN LISTS A_DIRS)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${d})
      message(FATAL_ERROR "qv_area(${target}): no folder ${d}")
    endif()
    set(globs ${QV_AREA_HEADER_GLOBS} *.cpp *.c)
    list(TRANSFORM globs PREPEND ${CMAKE_SOURCE_DIR}/${d}/)
    file(GLOB f CONFIGURE_DEPENDS ${globs})
    list(APPEND files ${f})
  endforeach()
  foreach(f IN LISTS A_FILES)
    list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM files ${CMAKE_SOURCE_DIR}/${x})
  endforeach()

  set(srcs "")
  foreach(f IN LISTS files)
    if(f MATCHES "\\.(cpp|c)$")
      list(APPEND srcs ${f})
    else()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      get_filename_component(dir ${root}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${f} ${root}/${rel} SYMBOLIC)
    endif()
  endforeach()

  if(srcs)
    add_library(${target} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${root})
  # Report file names must not show the include root; the map goes to every
  # area that can include these headers, and to no other.
  if(QV_ABSOLUTE_PREFIX_MAPS)
    target_compile_options(${target} ${scope} -fmacro-prefix-map=${root}/=)
  endif()
  file(RELATIVE_PATH rel_root ${CMAKE_BINARY_DIR} ${root})
  target_compile_options(${target} ${scope} -fmacro-prefix-map=${rel_root}/=)
  target_link_libraries(${target} ${scope} ${A_DEPS} ${A_LIBS})
endfunction()

# Quoted includes that climb out of their folder ("../io/file.h") would reach
# headers past the include roots; cmake/CheckRelativeIncludes.cmake refuses
# them, at every configure and as a test.
set(QV_ENGINE_FOLDERS core servers drivers scene modules main platform tools)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DFOLDERS=${QV_ENGINE_FOLDERS}"
  -P ${CMAKE_SOURCE_DIR}/cmake/CheckRelativeIncludes.cmake RESULT_VARIABLE _qv_rel_status)
if(NOT _qv_rel_status EQUAL 0)
  message(FATAL_ERROR "Relative includes found (see above)")
endif()
