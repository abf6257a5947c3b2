# The areas above the core: servers, drivers, scene, modules, main and the
# platform. Like the core's layers (core/CMakeLists.txt), each area is a
# folder (or a few files) and one static library, and it sees only its own
# headers and those of the areas it declares, so an include against the
# direction fails to compile.
#
# How: every file of an area is reachable only through an include root of
# the area's own in the build folder (build/<cfg>/layers/<area>/<path> is a
# link to the file at <path>). Headers are linked one by one, not by folder,
# so an area such as servers/ does not show the headers of servers/visual/,
# which is an area of its own. No engine area has an include root that
# shows the whole tree.
#
# The sources are compiled through their links too: a quoted include is
# looked up in the including file's own folder first, and in the source
# tree that folder shows other areas' files (servers/ holds servers/visual/,
# and servers/visual/ holds the shading language beside the rendering
# server). In the root the own folder holds the area's files only, so
# "visual/rasterizer.h" in servers/redoru_rezize.cpp, or "shader_language.h"
# beside it in servers/visual/, is not found. cmake/CheckRelativeIncludes.cmake
# refuses the own-folder spelling even within an area.
#
# An area sees its own root, the roots of the areas it declares and, through
# them, the roots of what those declare publicly: PUBLIC_DEPS for what the
# area's headers include, DEPS for what only its sources do.
#
# A new area is one qv_area() call in the top CMakeLists.txt; its name
# (the target without "qv_") must also be in QV_AREAS_ABOVE_CORE there, so
# that report file names do not show its include root.
#
# qv_area(<target> [DIRS <folders...>] [FILES <files...>] [EXCLUDE <files...>]
#         [PUBLIC_DEPS <targets...>] [DEPS <targets...>] [LIBS <libraries...>])
#   DIRS        folders (relative to the source root) whose .cpp/.c sources and
#               headers belong to the area; subfolders are not included
#   FILES       single files that belong to it (registration files, say)
#   EXCLUDE     files of DIRS that do not
#   PUBLIC_DEPS the areas and core layers its headers include; handed on to
#               its dependents
#   DEPS        the areas and core layers only its sources include; seen by
#               the area alone (linked into its dependents all the same)
#   LIBS        outside libraries it links

set(QV_AREA_HEADER_GLOBS *.h *.hpp *.inc *.gen.h *.glsl)

function(qv_area target)
  cmake_parse_arguments(A "" "" "DIRS;FILES;EXCLUDE;PUBLIC_DEPS;DEPS;LIBS" ${ARGN})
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
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    get_filename_component(dir ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${f} ${root}/${rel} SYMBOLIC)
    if(f MATCHES "\\.(cpp|c)$")
      list(APPEND srcs ${root}/${rel})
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
  target_link_libraries(${target} ${scope} ${A_PUBLIC_DEPS} ${A_LIBS})
  if(A_DEPS)
    if(NOT srcs)
      message(FATAL_ERROR "qv_area(${target}): an area without sources is its headers alone: declare what they include with PUBLIC_DEPS")
    endif()
    target_link_libraries(${target} PRIVATE ${A_DEPS})
  endif()
endfunction()

# Quoted includes written from the including file's own folder
# ("visual/rasterizer.h", "shader_language.h") or climbing out of it
# ("../io/file.h") instead of from an include root:
# cmake/CheckRelativeIncludes.cmake refuses them, at every configure and as
# a test.
set(QV_ENGINE_FOLDERS core servers drivers scene modules main platform tools)
# The folders whose sources the core's layers and the areas take (the tools
# are programs of their own, each built where it is used).
set(QV_AREA_FOLDERS core servers drivers scene modules main platform)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DFOLDERS=${QV_ENGINE_FOLDERS}"
  -P ${CMAKE_SOURCE_DIR}/cmake/CheckRelativeIncludes.cmake RESULT_VARIABLE _qv_rel_status)
if(NOT _qv_rel_status EQUAL 0)
  message(FATAL_ERROR "Quoted includes not written from an include root (see above)")
endif()

# Properties set on a source by its place in the tree would not reach an
# area's compile, which names the source by its link in the area's root.
function(qv_check_source_properties real link)
  foreach(p COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(v ${real} ${p})
    if(v)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${real})
      message(FATAL_ERROR "${p} set on ${rel} does not reach its compile: its area compiles it as ${link}; set it there")
    endif()
  endforeach()
endfunction()

# Called once every target is declared: an engine source that no target
# compiles (a .cpp in a folder no area lists) fails the configure step
# instead of being left out of the build without a word.
# cmake/CheckUnlistedSources.cmake compares the area folders with the
# sources of the targets of the given directories.
function(qv_check_unlisted_sources)
  set(built "")
  foreach(d IN LISTS ARGN)
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(srcs ${t} SOURCES)
      get_target_property(dir ${t} SOURCE_DIR)
      foreach(s IN LISTS srcs)
        # The areas compile their sources through links in their roots.
        get_filename_component(real ${s} REALPATH BASE_DIR ${dir})
        list(APPEND built ${real})
        get_filename_component(s ${s} ABSOLUTE BASE_DIR ${dir})
        if(NOT s STREQUAL real)
          qv_check_source_properties(${real} ${s})
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(list_file ${CMAKE_BINARY_DIR}/built_sources.txt)
  list(JOIN built "\n" text)
  file(WRITE ${list_file} "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DFOLDERS=${QV_AREA_FOLDERS}"
    -DBUILT=${list_file} -P ${CMAKE_SOURCE_DIR}/cmake/CheckUnlistedSources.cmake RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Engine sources that nothing builds (see above)")
  endif()
endfunction()
