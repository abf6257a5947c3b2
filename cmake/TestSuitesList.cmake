# Read by CTest through the include file of qv_add_test_suites (see
# TestSuites.cmake), with QV_SUITES_EXE, _FILE, _PREFIX, _DIR, _ENV, _SERIAL
# and _INCLUDE set: lists the executable's suites when the list is missing or
# older than the executable, the include file or this script, then reads it.

# CTest reads its files without a minimum version, so no policy is set; this
# script's own scope gets the project's (include() scopes policies).
cmake_policy(VERSION 3.25)

list(REMOVE_ITEM QV_SUITES_ENV "")

if(NOT EXISTS "${QV_SUITES_EXE}")
  # Fails with the missing path as its output.
  add_test("${QV_SUITES_PREFIX}NOT_BUILT" "${QV_SUITES_EXE}")
  return()
endif()

if(NOT EXISTS "${QV_SUITES_FILE}" OR NOT "${QV_SUITES_FILE}" IS_NEWER_THAN "${QV_SUITES_EXE}"
    OR NOT "${QV_SUITES_FILE}" IS_NEWER_THAN "${QV_SUITES_INCLUDE}"
    OR NOT "${QV_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${QV_SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${QV_SUITES_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    # The listing itself failed (a crash at start, say): one entry that
    # fails the same way shows why.
    file(REMOVE "${QV_SUITES_FILE}")
    add_test("${QV_SUITES_PREFIX}LIST" "${QV_SUITES_EXE}" --gtest_list_tests)
    set_tests_properties("${QV_SUITES_PREFIX}LIST" PROPERTIES ENVIRONMENT "${QV_SUITES_ENV}" RUN_SERIAL ${QV_SUITES_SERIAL})
    return()
  endif()
  # Suite lines start in the first column: "Name." or "Prefix/Name/0.  # TypeParam = ..."
  string(REGEX MATCHALL "(^|\n)[^ \n][^.\n]*\\." suites "${listing}")
  set(script "")
  foreach(s IN LISTS suites)
    string(STRIP "${s}" s)
    string(REGEX REPLACE "\\.$" "" s "${s}")
    set(name "${QV_SUITES_PREFIX}${s}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${QV_SUITES_EXE}]==] [==[--gtest_filter=${s}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${QV_SUITES_DIR}]==]"
      " ENVIRONMENT [==[${QV_SUITES_ENV}]==] RUN_SERIAL ${QV_SUITES_SERIAL} SKIP_RETURN_CODE 77)\n")
    if(s MATCHES "^DISABLED_")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${QV_SUITES_FILE}" "${script}")
endif()

include("${QV_SUITES_FILE}")
