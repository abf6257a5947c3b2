# Read by CTest through the include file of qv_add_test_suites (see
# TestSuites.cmake), with QV_SUITES_EXE, _FILE, _PREFIX, _DIR, _ENV, _SERIAL,
# _INCLUDE and _RETRY (the wrapper every entry runs through) set: lists the
# executable's suites when the list is missing or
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

set(stale FALSE)
foreach(input IN ITEMS "${QV_SUITES_EXE}" "${QV_SUITES_INCLUDE}" "${CMAKE_CURRENT_LIST_FILE}" "${QV_SUITES_GROUPS}")
  if(input AND NOT "${QV_SUITES_FILE}" IS_NEWER_THAN "${input}")
    set(stale TRUE)
  endif()
endforeach()
if(NOT EXISTS "${QV_SUITES_FILE}" OR stale)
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
  if(QV_SUITES_GROUPS)
    include("${QV_SUITES_GROUPS}")
  endif()
  # Each entry: its name and the filter of the suites it runs.
  set(entries "")
  foreach(s IN LISTS suites)
    string(STRIP "${s}" s)
    string(REGEX REPLACE "\\.$" "" s "${s}")
    if(s MATCHES "^DISABLED_")
      continue()
    endif()
    set(entry "${s}")
    if(QV_SUITES_GROUPS)
      # "Prefix/Suite" (value-parameterised) and "Suite/0" (typed) name Suite.
      string(REGEX REPLACE "^[^/]*/([^/]+)$" "\\1" base "${s}")
      string(REGEX REPLACE "^([^/]+)/[0-9]+$" "\\1" base "${base}")
      if(DEFINED QV_GROUP_${base})
        set(entry "${QV_GROUP_${base}}")
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${entry}" key)
    if(NOT key IN_LIST entries)
      list(APPEND entries ${key})
      set(name_${key} "${entry}")
      set(filter_${key} "${s}.*")
    else()
      string(APPEND filter_${key} ":${s}.*")
    endif()
  endforeach()
  set(script "")
  foreach(key IN LISTS entries)
    set(name "${QV_SUITES_PREFIX}${name_${key}}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${QV_SUITES_RETRY}]==] [==[${QV_SUITES_EXE}]==] [==[--gtest_filter=${filter_${key}}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${QV_SUITES_DIR}]==]"
      " ENVIRONMENT [==[${QV_SUITES_ENV}]==] RUN_SERIAL ${QV_SUITES_SERIAL} SKIP_RETURN_CODE 77)\n")
  endforeach()
  file(WRITE "${QV_SUITES_FILE}" "${script}")
endif()

include("${QV_SUITES_FILE}")
