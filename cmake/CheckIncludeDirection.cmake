# Checks that the layers' direction holds for real compiles: a probe that
# includes one header is compiled with the exact command line of a source of
# an area (from compile_commands.json), and must compile when the area
# declares the header's area and fail when it does not. The probe is read
# from standard input in the folder the compiler sees the source in (its
# link in its area's root, or in its batch's), which the compiler searches
# first for a quoted include, as it does for the source.
#
# cmake -DBUILD=<build folder> -DCASES=<case;case...> -P CheckIncludeDirection.cmake
# where a case is "<source>|<header>|yes" or "<source>|<header>|no" (the
# source relative to the source root, as compile_commands.json names it).

file(READ ${BUILD}/compile_commands.json _db)
# The sources in entry order (CMake writes each field of an entry on a line
# of its own): found here once, as each string(JSON) call parses the whole
# database again.
file(STRINGS ${BUILD}/compile_commands.json _files REGEX "^  \"file\": ")

set(_probe_dir ${BUILD}/include-direction)
file(MAKE_DIRECTORY ${_probe_dir})
set(_failed 0)

foreach(_case IN LISTS CASES)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _source)
  list(GET _parts 1 _header)
  list(GET _parts 2 _expect)

  set(_command "")
  set(_i 0)
  foreach(_line IN LISTS _files)
    if(_line MATCHES "/${_source}\",?$")
      string(JSON _file GET "${_db}" ${_i} file)
      string(JSON _command GET "${_db}" ${_i} command)
      break()
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()
  if(_command STREQUAL "")
    # A source compiled in a batch (cmake/Unity.cmake): the batch's command,
    # and the folder of the source's link in the batch's include root, where
    # the compiler looks first for the source's quoted includes.
    file(GLOB _batches ${BUILD}/unity/*/batch_*.cpp)
    foreach(_b IN LISTS _batches)
      file(STRINGS ${_b} _hit REGEX "^#include \"${_source}\"$")
      if(_hit)
        set(_i 0)
        foreach(_line IN LISTS _files)
          if(_line MATCHES "\"${_b}\",?$")
            string(JSON _command GET "${_db}" ${_i} command)
            break()
          endif()
          math(EXPR _i "${_i} + 1")
        endforeach()
        get_filename_component(_target ${_b} DIRECTORY)
        get_filename_component(_target ${_target} NAME)
        set(_file ${BUILD}/unity-src/${_target}/${_source})
        break()
      endif()
    endforeach()
  endif()
  if(_command STREQUAL "")
    message(SEND_ERROR "no compile command for ${_source}")
    set(_failed 1)
    continue()
  endif()

  string(MAKE_C_IDENTIFIER "${_source}_${_header}" _name)
  set(_probe ${_probe_dir}/${_name}.cpp)
  file(WRITE ${_probe} "#include \"${_header}\"\n")
  get_filename_component(_source_dir ${_file} DIRECTORY)
  separate_arguments(_args UNIX_COMMAND "${_command}")
  # Only the compiler and its flags: no launcher, object or dependency file.
  set(_run "")
  set(_skip 0)
  set(_seen_compiler 0)
  foreach(_a IN LISTS _args)
    if(_skip)
      set(_skip 0)
    elseif(NOT _seen_compiler)
      if(_a MATCHES "(c\\+\\+|g\\+\\+|clang\\+\\+)$")
        set(_seen_compiler 1)
        list(APPEND _run ${_a})
      endif()
    elseif(_a STREQUAL "-o" OR _a STREQUAL "-c" OR _a STREQUAL "-MF" OR _a STREQUAL "-MT")
      set(_skip 1)
    elseif(NOT _a STREQUAL "-MD")
      list(APPEND _run ${_a})
    endif()
  endforeach()
  # The command's paths are absolute (CMake writes them so), so it runs the
  # same from the source's folder.
  execute_process(COMMAND ${_run} -fsyntax-only -x c++ -
    INPUT_FILE ${_probe} WORKING_DIRECTORY ${_source_dir} RESULT_VARIABLE _status OUTPUT_QUIET ERROR_VARIABLE _err)

  if(_expect STREQUAL "yes" AND NOT _status EQUAL 0)
    message(SEND_ERROR "${_source} cannot include ${_header}, which its area declares:\n${_err}")
    set(_failed 1)
  elseif(_expect STREQUAL "no" AND _status EQUAL 0)
    message(SEND_ERROR "${_source} can include ${_header} against the direction")
    set(_failed 1)
  elseif(_expect STREQUAL "no" AND NOT _err MATCHES "${_header}: No such file")
    message(SEND_ERROR "${_source} including ${_header} failed for another reason:\n${_err}")
    set(_failed 1)
  endif()
endforeach()

if(_failed)
  message(FATAL_ERROR "include direction check failed")
endif()
