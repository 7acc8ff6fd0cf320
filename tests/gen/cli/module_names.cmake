# cmake -DTOOL=xerrt-gen -DMODULES=headers.asn1 -DWORK=dir -DSOURCE=xerrt -P module_names.cmake
# The file names xerrt_generate expects, from the module headers it reads
# at configure time, must be those the tool writes for the same file.
include(${SOURCE}/cmake/xerrtGenerate.cmake)
_xerrt_module_names(${MODULES} names)
set(expected "")
foreach(name IN LISTS names)
  string(REPLACE "-" "_" base "${name}")
  list(APPEND expected ${base}.h ${base}CDec.cpp ${base}Dec.cpp ${base}Dec.hpp ${base}Enc.c ${base}Util.c)
endforeach()
list(SORT expected)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${TOOL} -o ${WORK} ${MODULES} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "xerrt-gen ${MODULES} exited with ${rc}: ${err}")
endif()
file(GLOB written RELATIVE ${WORK} ${WORK}/*)
list(SORT written)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "modules read by CMake: ${names}\nfiles expected: ${expected}\n"
                      "files written: ${written}")
endif()
