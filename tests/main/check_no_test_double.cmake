# Lists the symbols of EXE and fails when one belongs to the recording
# driver, the test double of the GL drivers (its classes all carry
# "Recording" or "RasterizerLog" in their names).
execute_process(COMMAND nm -C --defined-only "${EXE}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${EXE}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*(Recording|RasterizerLog)[^\n]*" found "${symbols}")
list(LENGTH found count)
if(count GREATER 0)
  list(SUBLIST found 0 10 shown)
  string(REPLACE ";" "\n" shown "${shown}")
  message(FATAL_ERROR "${EXE} holds ${count} symbols of the recording driver, among them:\n${shown}")
endif()
message(STATUS "${EXE}: no symbol of the recording driver")
