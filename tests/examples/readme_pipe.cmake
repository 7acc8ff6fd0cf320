# cmake -DREADME=README.md -DTOOL=path/to/xer-personnel -P readme_pipe.cmake
# Runs the xer-personnel pipe of README.md's ```text block that begins with
# "$ xer-personnel encode", with the built tool, and checks that what it
# prints on standard error is exactly the rest of the block, trace lines
# included, that standard output stays empty and that it exits with 1.
file(READ ${README} text)
string(FIND "${text}" "```text\n$ xer-personnel encode" begin)
if(begin LESS 0)
  message(FATAL_ERROR "README.md has no ```text block of an xer-personnel pipe")
endif()
math(EXPR begin "${begin} + 10")  # past "```text\n$ "
string(SUBSTRING "${text}" ${begin} -1 text)
string(FIND "${text}" "```" end)
string(SUBSTRING "${text}" 0 ${end} block)
string(FIND "${block}" "\n" eol)
string(SUBSTRING "${block}" 0 ${eol} command)
math(EXPR eol "${eol} + 1")
string(SUBSTRING "${block}" ${eol} -1 expected)
string(REGEX REPLACE "(^|[| ])xer-personnel " "\\1${TOOL} " command "${command}")
execute_process(COMMAND sh -c "${command}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc STREQUAL "1" OR NOT out STREQUAL "" OR NOT err STREQUAL expected)
  message(FATAL_ERROR "${command}\nexited with ${rc}, printed:\n${out}\non standard error:\n"
                      "${err}\n--- README.md gives:\n${expected}")
endif()
