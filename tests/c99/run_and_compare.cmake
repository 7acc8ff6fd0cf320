# cmake -DPROGRAM=path -DEXPECTED=file -P run_and_compare.cmake
# Runs the program; it must exit 0 and print exactly the text of EXPECTED.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
file(READ ${EXPECTED} expected)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}; its output:\n${out}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} printed:\n${out}\n--- expected:\n${expected}")
endif()
