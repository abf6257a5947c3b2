# cmake -DWORK=<scratch folder> -DSCRIPT=<CheckUnlistedSources.cmake> -P check_unlisted_sources.cmake
# The configure step's check of unbuilt engine sources, on a small tree of
# its own: a tree whose sources are all built passes; one with a .cpp in a
# folder that nothing lists, a .c beside a built source and a source in a
# subfolder fails, naming exactly those.

file(REMOVE_RECURSE ${WORK})
foreach(f servers/listed.cpp servers/sub/stray.cpp servers/stray.c scene/stray.cpp scene/listed.h)
  file(WRITE ${WORK}/tree/${f} "")
endforeach()

function(run_check built r_status r_output)
  list(TRANSFORM built PREPEND ${WORK}/tree/)
  list(JOIN built "\n" text)
  file(WRITE ${WORK}/built.txt "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/tree "-DFOLDERS=servers;scene" -DBUILT=${WORK}/built.txt
    -P ${SCRIPT} RESULT_VARIABLE status ERROR_VARIABLE output)
  set(${r_status} ${status} PARENT_SCOPE)
  set(${r_output} "${output}" PARENT_SCOPE)
endfunction()

run_check("servers/listed.cpp;servers/sub/stray.cpp;servers/stray.c;scene/stray.cpp" status output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a tree whose sources are all built was refused:\n${output}")
endif()

run_check("servers/listed.cpp" status output)
if(status EQUAL 0)
  message(FATAL_ERROR "sources that nothing builds passed the check")
endif()
foreach(f servers/sub/stray.cpp servers/stray.c scene/stray.cpp)
  string(FIND "${output}" "  ${f}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${f}:\n${output}")
  endif()
endforeach()
foreach(f servers/listed.cpp scene/listed.h)
  string(FIND "${output}" "${f}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check named ${f}, which is built or no source:\n${output}")
  endif()
endforeach()
