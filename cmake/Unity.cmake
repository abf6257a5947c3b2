# Batched compilation: a target's C++ sources are compiled a batch at a time,
# each batch one generated file that includes its sources in turn. Most of the
# cost of a sanitizer build is not a file's own code but the headers it reads
# and the inline functions of those headers that every file instruments again;
# a batch pays for them once.
#
# The generated files are written at build time by cmake/UnityBatch.cmake, so
# an edit to a source is seen at once:
#  - after each engine source, every macro the source defines is undefined
#    again, so nothing leaks into the next source of the batch;
#  - each test source keeps its own helpers in `namespace QV_TEST_UNIT {...}`,
#    a name unique to the file (its path), so two test files of one batch
#    cannot clash; a test file without it fails the configure step.
# Sources are included through an include root of their own (links to the
# target's .cpp files only, so no header becomes reachable through it), and a
# report names "core/os/memory.cpp" as it does when the file is compiled
# alone.
#
# A name clash between two engine sources of one batch (two file-local
# helpers of the same name) is a compile error naming both: rename one.
# Sources with options of their own (set_source_files_properties) and C
# sources are compiled alone, and so is every source of a target with the
# property QV_COMPILE_ALONE (one whose system headers define macros that
# would break its next source: X11's and Linux input's).
#
# -DQV_UNITY=OFF compiles every source alone.

option(QV_UNITY "Compile sources in batches" ON)
set(QV_UNITY_ENGINE_BATCH 8 CACHE STRING "Engine sources compiled together")
set(QV_UNITY_TEST_BATCH 12 CACHE STRING "Test sources compiled together")

set(QV_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/UnityBatch.cmake)

# qv_unity(<target> ENGINE|TESTS [BATCH <n>])
function(qv_unity target kind)
  cmake_parse_arguments(A "" "BATCH" "" ${ARGN})
  get_target_property(alone ${target} QV_COMPILE_ALONE)
  if(NOT QV_UNITY OR alone)
    if(kind STREQUAL "TESTS")
      # Without batches each test file still needs its namespace's name.
      _qv_unity_test_ids(${target})
    endif()
    return()
  endif()
  if(A_BATCH)
    set(batch ${A_BATCH})
  elseif(kind STREQUAL "TESTS")
    set(batch ${QV_UNITY_TEST_BATCH})
  else()
    set(batch ${QV_UNITY_ENGINE_BATCH})
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(tdir ${target} SOURCE_DIR)
  set(root ${CMAKE_BINARY_DIR}/unity-src/${target})
  file(REMOVE_RECURSE ${root})
  set(picked "")
  foreach(s IN LISTS srcs)
    if(NOT IS_ABSOLUTE ${s})
      set(s ${tdir}/${s})
    endif()
    # An area names its sources by their links in its include root
    # (cmake/Areas.cmake); the batch includes the file they lead to.
    get_filename_component(real ${s} REALPATH)
    if(NOT s MATCHES "\\.cpp$" OR NOT real MATCHES "^${CMAKE_SOURCE_DIR}/")
      continue()
    endif()
    get_source_file_property(opts ${s} COMPILE_OPTIONS)
    get_source_file_property(defs ${s} COMPILE_DEFINITIONS)
    if(opts OR defs)
      continue()
    endif()
    if(kind STREQUAL "TESTS")
      file(READ ${s} text)
      if(NOT text MATCHES "namespace QV_TEST_UNIT {")
        if(text MATCHES "(^|\n)[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
          message(FATAL_ERROR "${rel}: put the file's tests and helpers in "
            "`namespace QV_TEST_UNIT { ... }` after its includes (see cmake/Unity.cmake)")
        endif()
        # A support file (fixtures, helper classes) is compiled alone.
        continue()
      endif()
    endif()
    list(APPEND picked ${s})
  endforeach()
  list(SORT picked)
  list(LENGTH picked n)
  if(n LESS 2)
    return()
  endif()

  set(gen ${CMAKE_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${gen})
  set(index 0)
  set(chunk "")
  set(outputs "")
  foreach(s IN LISTS picked)
    list(APPEND chunk ${s})
    list(LENGTH chunk len)
    if(len EQUAL batch)
      _qv_unity_emit(${target} ${kind} ${gen} ${root} ${index} "${chunk}")
      list(APPEND outputs ${gen}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(chunk "")
    endif()
  endforeach()
  if(chunk)
    _qv_unity_emit(${target} ${kind} ${gen} ${root} ${index} "${chunk}")
    list(APPEND outputs ${gen}/batch_${index}.cpp)
  endif()
  set_source_files_properties(${picked} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PRIVATE ${root})
  # A type of a source's anonymous namespace used by a class of the same
  # source is fine; the compiler warns because the source is now included.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  file(RELATIVE_PATH rel_root ${CMAKE_BINARY_DIR} ${root})
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${rel_root}/=)
  if(NOT CCACHE_PROGRAM)
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${root}/=)
  endif()
endfunction()

# qv_unity_directory(): every engine library made in the calling folder
# (a batch's rule must be made in the folder of the target that compiles it).
function(qv_unity_directory)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(t MATCHES "^qv_" AND type STREQUAL "STATIC_LIBRARY")
      qv_unity(${t} ENGINE)
    endif()
  endforeach()
endfunction()

# One batch: links its sources under the target's own include root and has
# the file written at build time from the sources' current text.
function(_qv_unity_emit target kind gen root index chunk)
  set(rels "")
  foreach(s IN LISTS chunk)
    get_filename_component(real ${s} REALPATH)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${real})
    get_filename_component(dir ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${real} ${root}/${rel} SYMBOLIC)
    list(APPEND rels ${rel})
  endforeach()
  string(REPLACE ";" "|" rels_arg "${rels}")
  add_custom_command(OUTPUT ${gen}/batch_${index}.cpp
    COMMAND ${CMAKE_COMMAND} -DOUT=${gen}/batch_${index}.cpp -DSRC_ROOT=${CMAKE_SOURCE_DIR}
      -DKIND=${kind} "-DFILES=${rels_arg}" -P ${QV_UNITY_SCRIPT}
    DEPENDS ${chunk} ${QV_UNITY_SCRIPT}
    COMMENT "Batching ${target} (${index})"
    VERBATIM)
endfunction()

# Without batches: each test file's namespace named after its path.
function(_qv_unity_test_ids target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(tdir ${target} SOURCE_DIR)
  foreach(s IN LISTS srcs)
    if(NOT IS_ABSOLUTE ${s})
      set(s ${tdir}/${s})
    endif()
    if(s MATCHES "\\.cpp$" AND s MATCHES "^${CMAKE_SOURCE_DIR}/")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
      string(MAKE_C_IDENTIFIER "${rel}" id)
      set_property(SOURCE ${s} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS QV_TEST_UNIT=${id})
    endif()
  endforeach()
endfunction()
