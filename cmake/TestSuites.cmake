# One CTest entry per GoogleTest suite of a test executable, so a failure
# names its suite (and the output its test) without paying a process start
# per test case: a sanitizer build's start and leak check cost about 0.2 s of
# CPU, several times what most suites take to run.
#
# The suites are listed when CTest runs (the list is kept beside the
# executable and made again whenever the executable is newer), so adding a
# test needs no new configure step.
#
# qv_add_test_suites(<target> PREFIX <prefix> [ENVIRONMENT <vars...>]
#                    [GROUPS <folder> <sources...>])
#   adds the entries "<prefix><Suite>", each running "<target> --gtest_filter=<Suite>.*".
#   With GROUPS, the suites of one test folder share an entry instead:
#   "<prefix><subfolder>" runs every suite defined in the sources under
#   <folder>/<subfolder>/, and "<prefix><name>" those of <folder>/test_<name>.cpp,
#   one process for many suites (a sanitizer build's start and leak check cost
#   about a second of CPU, more than most suites take to run).
#   An entry is reported as skipped when every test it ran was skipped (exit
#   code 77, see tests/support/test_main.cpp); a failure always wins.
# qv_test_area_properties(<target> [RUN_SERIAL] [ENVIRONMENT <vars...>])
#   more for every entry of <target>: run alone, more environment variables.

set(QV_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(qv_add_test_suites target)
  cmake_parse_arguments(A "" "PREFIX" "ENVIRONMENT;GROUPS" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(groups_file "")
  if(A_GROUPS)
    set(groups_file ${base}_groups.cmake)
    _qv_test_groups(${groups_file} ${A_GROUPS})
  endif()
  # The include file CTest reads: lists the suites when the executable is
  # newer than the list, then reads the list.
  string(CONCAT content
    "set(QV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])\n"
    "set(QV_SUITES_FILE [==[${base}_suites.cmake]==])\n"
    "set(QV_SUITES_PREFIX [==[${A_PREFIX}]==])\n"
    "set(QV_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(QV_SUITES_ENV [==[${A_ENVIRONMENT};$<TARGET_PROPERTY:${target},QV_TEST_ENVIRONMENT>]==])\n"
    "set(QV_SUITES_SERIAL [==[$<BOOL:$<TARGET_PROPERTY:${target},QV_TEST_RUN_SERIAL>>]==])\n"
    "set(QV_SUITES_INCLUDE [==[${base}_include.cmake]==])\n"
    "set(QV_SUITES_GROUPS [==[${groups_file}]==])\n"
    "set(QV_SUITES_RETRY [==[${PROJECT_SOURCE_DIR}/tests/support/lsan_retry.sh]==])\n"
    "include([==[${QV_TEST_SUITES_SCRIPT}]==])\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

function(qv_test_area_properties target)
  cmake_parse_arguments(A "RUN_SERIAL" "" "ENVIRONMENT" ${ARGN})
  if(A_RUN_SERIAL)
    set_property(TARGET ${target} PROPERTY QV_TEST_RUN_SERIAL TRUE)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY QV_TEST_ENVIRONMENT ${A_ENVIRONMENT})
endfunction()

# Writes, for every suite the sources define, the entry it belongs to:
# set(QV_GROUP_<Suite> <group>). The first source to define a suite wins.
function(_qv_test_groups out folder)
  set(text "")
  set(seen "")
  list(SORT ARGN)
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${folder} ${src})
    if(rel MATCHES "/")
      string(REGEX REPLACE "/.*" "" group "${rel}")
    else()
      get_filename_component(group "${rel}" NAME_WE)
      string(REGEX REPLACE "^test_" "" group "${group}")
    endif()
    file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE)\\(")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z0-9_]+).*" "\\1" suite "${line}")
      if(NOT suite IN_LIST seen)
        list(APPEND seen ${suite})
        string(APPEND text "set(QV_GROUP_${suite} [==[${group}]==])\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${out}.new "${text}")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
endfunction()
