# One CTest entry per GoogleTest suite of a test executable, so a failure
# names its suite (and the output its test) without paying a process start
# per test case: a sanitizer build's start and leak check cost about 0.2 s of
# CPU, several times what most suites take to run.
#
# The suites are listed when CTest runs (the list is kept beside the
# executable and made again whenever the executable is newer), so adding a
# test needs no new configure step.
#
# qv_add_test_suites(<target> PREFIX <prefix> [ENVIRONMENT <vars...>])
#   adds the entries "<prefix><Suite>", each running "<target> --gtest_filter=<Suite>.*".
#   An entry is reported as skipped when every test it ran was skipped (exit
#   code 77, see tests/support/test_main.cpp); a failure always wins.
# qv_test_area_properties(<target> [RUN_SERIAL] [ENVIRONMENT <vars...>])
#   more for every entry of <target>: run alone, more environment variables.

set(QV_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(qv_add_test_suites target)
  cmake_parse_arguments(A "" "PREFIX" "ENVIRONMENT" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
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
