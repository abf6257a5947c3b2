# `quoven_x11 --version` prints exactly the version and a line end, and
# exits with code 255.
execute_process(COMMAND ${EXE} --version
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 255)
  message(FATAL_ERROR "exit code ${rc}, expected 255 (stderr: ${err})")
endif()
if(NOT out STREQUAL "3.2.4.beta1.official\n")
  message(FATAL_ERROR "output '${out}', expected '3.2.4.beta1.official\\n'")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected stderr: ${err}")
endif()

# Arguments after --version are not looked at.
execute_process(COMMAND ${EXE} --version --bogus OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 255 OR NOT out STREQUAL "3.2.4.beta1.official\n")
  message(FATAL_ERROR "--version --bogus: rc ${rc}, output '${out}'")
endif()
