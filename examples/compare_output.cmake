# Runs a program (under the cross build's emulator, when there is one) and
# fails unless its standard output is exactly the expected file's text.
# usage: cmake -DPROGRAM=... -DEXPECTED=... [-DEMULATOR=...] -P compare_output.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  OUTPUT_VARIABLE got ERROR_VARIABLE errors RESULT_VARIABLE rc)
file(READ ${EXPECTED} want)
if(NOT rc EQUAL 0 OR NOT got STREQUAL want)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}\n-- its output:\n${got}${errors}\n-- expected:\n${want}")
endif()
