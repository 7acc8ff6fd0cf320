# xerrt_generate(<target> FILES a.asn1 [b.asn1...] [PREFIX P] [OPTIONS opt...]
#                [READER builtin|libxml2|expat] [CONVERTER])
#
# Runs xerrt-gen on the module files at build time and adds what it writes
# to <target>: for every module M of the files, M.h, MEnc.c, MUtil.c,
# MDec.hpp, MDec.cpp and MCDec.cpp (M is the module name with '-' made '_'), in a
# directory of the target's own, <binary dir>/xerrt-gen/<target>, which
# becomes a PUBLIC include directory. The target links xerrt::xerrt, which
# holds the builtin reader (the default), and the reader READER names when
# it is libxml2 or expat (then required), PUBLIC, with the keyword form of
# target_link_libraries; the readers over libxml2 and expat are linked too
# when they are available, for the C entry points of MCDec.cpp, which take
# the reader by name (without one they refuse its name). PREFIX is prepended
# to every exported C name; OPTIONS are passed to the tool as they are.
#
# CONVERTER (for an executable target) adds xerrtConverter.cpp, the main of
# a program named as the target that reads a document of any type of the
# modules, checks it and writes it again (xerrt-gen --converter); it is
# compiled without the readers that are not available, as MCDec.cpp.
#
# The code is generated again when a module file or the tool changes; the
# tool rewrites only the files whose text changed, so an edit that leaves a
# module's code as it was recompiles nothing (with Makefiles the tool then
# runs at each build, the files staying older than the module; Ninja
# records that they did not change). The file names come from the
# module names, which are read from the files when CMake configures: each
# file is a configure dependency, so that a renamed module configures again.
#
# The handlers are C++, so C++ must be enabled where the target is: the
# package's config file enables it in a C-only project when find_package is
# called outside a function (or call enable_language(CXX) yourself).
#
# Properties set on <target>: XERRT_GENERATED_DIR (the directory) and
# XERRT_GENERATED_FILES (every file written, in module order). One call per
# target: imports are resolved among the files of one call.
#
# The tool is the executable target xerrt::xerrt-gen: the installed program
# in a package, the one being built inside xerrt's own tree.

# Functions keep the policies in force where they are defined.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)

# _xerrt_module_names(<file> <out var>): the module names defined in an
# ASN.1 file, in order. Comments and quoted strings are dropped first (a
# comment runs from "--" to the line's end or the next "--"; "/* */" nests),
# then each "Name [{ ... }] DEFINITIONS" is a module header.
function(_xerrt_module_names file out)
  file(READ "${file}" text)
  # The characters that CMake lists treat specially play no part in a header.
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "[" " " text "${text}")
  string(REPLACE "]" " " text "${text}")
  string(REPLACE "\\" " " text "${text}")
  string(REGEX MATCHALL "/\\*|\\*/|--|\n|\"|[^-/*\"\n]+|[-/*]" tokens "${text}")
  set(kept "")
  set(state text)  # text, line (a -- comment), block (a /* */ comment), string
  set(depth 0)
  foreach(tok IN LISTS tokens)
    if(state STREQUAL "text")
      if(tok STREQUAL "--")
        set(state line)
        string(APPEND kept " ")
      elseif(tok STREQUAL "/*")
        set(state block)
        set(depth 1)
        string(APPEND kept " ")
      elseif(tok STREQUAL "\"")
        set(state string)
        string(APPEND kept " ")
      else()
        string(APPEND kept "${tok}")
      endif()
    elseif(state STREQUAL "line")
      if(tok STREQUAL "--")
        set(state text)
      elseif(tok STREQUAL "\n")
        set(state text)
        string(APPEND kept "\n")
      endif()
    elseif(state STREQUAL "block")
      if(tok STREQUAL "/*")
        math(EXPR depth "${depth} + 1")
      elseif(tok STREQUAL "*/")
        math(EXPR depth "${depth} - 1")
        if(depth EQUAL 0)
          set(state text)
        endif()
      endif()
    elseif(tok STREQUAL "\"")  # string; a doubled quote reopens it at once
      set(state text)
    endif()
  endforeach()
  set(ws "[ \t\r\n]")
  string(REGEX MATCHALL "(^|[^-A-Za-z0-9])[A-Z][-A-Za-z0-9]*${ws}*({[^{}]*}${ws}*)?DEFINITIONS([^-A-Za-z0-9]|$)"
         headers "${kept}")
  set(names "")
  foreach(h IN LISTS headers)
    string(REGEX REPLACE "^[^A-Z]*([A-Z][-A-Za-z0-9]*).*" "\\1" name "${h}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(xerrt_generate target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CONVERTER" "PREFIX;READER" "FILES;OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "xerrt_generate: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "xerrt_generate: ${target} is not a target")
  endif()
  get_target_property(done ${target} XERRT_GENERATED_DIR)
  if(done)
    message(FATAL_ERROR "xerrt_generate(${target}): called twice for the target; give all its "
                        "files in one call (imports are resolved among them)")
  endif()
  if(NOT arg_FILES)
    message(FATAL_ERROR "xerrt_generate(${target}): no FILES given")
  endif()
  if(NOT TARGET xerrt::xerrt-gen)
    message(FATAL_ERROR "xerrt_generate(${target}): the generator xerrt::xerrt-gen is not "
                        "available (not installed with this xerrt, or XERRT_BUILD_GEN is OFF)")
  endif()
  if(NOT CMAKE_CXX_COMPILER_LOADED)
    message(FATAL_ERROR "xerrt_generate(${target}): the generated decode handlers are C++: "
                        "call enable_language(CXX), or find_package(xerrt) outside a function, "
                        "in this directory or above")
  endif()
  if(NOT arg_READER)
    set(arg_READER builtin)
  endif()
  if(NOT arg_READER MATCHES "^(builtin|libxml2|expat)$")
    message(FATAL_ERROR "xerrt_generate(${target}): READER must be builtin, libxml2 or expat, not ${arg_READER}")
  endif()
  if(NOT arg_READER STREQUAL "builtin" AND NOT TARGET xerrt::${arg_READER})
    message(FATAL_ERROR "xerrt_generate(${target}): the reader xerrt::${arg_READER} is not available")
  endif()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/xerrt-gen/${target})
  set(files "")
  set(outputs "")
  set(modules "")
  set(cdec "")
  foreach(f IN LISTS arg_FILES)
    get_filename_component(f "${f}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS "${f}")
      message(FATAL_ERROR "xerrt_generate(${target}): no file ${f}")
    endif()
    list(APPEND files "${f}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${f}")
    _xerrt_module_names("${f}" names)
    if(NOT names)
      message(FATAL_ERROR "xerrt_generate(${target}): no module header (Name DEFINITIONS ...) in ${f}")
    endif()
    foreach(name IN LISTS names)
      list(APPEND modules ${name})
      string(REPLACE "-" "_" base "${name}")
      list(APPEND outputs ${dir}/${base}.h ${dir}/${base}Enc.c ${dir}/${base}Util.c
                          ${dir}/${base}Dec.hpp ${dir}/${base}Dec.cpp ${dir}/${base}CDec.cpp)
      list(APPEND cdec ${dir}/${base}CDec.cpp)
    endforeach()
  endforeach()

  if(arg_CONVERTER)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      message(FATAL_ERROR "xerrt_generate(${target}): CONVERTER writes a main: the target must be an executable")
    endif()
    list(APPEND outputs ${dir}/xerrtConverter.cpp)
    list(APPEND cdec ${dir}/xerrtConverter.cpp)
  endif()

  set(args -o ${dir})
  if(arg_CONVERTER)
    list(APPEND args --converter)
  endif()
  if(DEFINED arg_PREFIX AND NOT arg_PREFIX STREQUAL "")
    list(APPEND args --prefix ${arg_PREFIX})
  endif()
  list(APPEND args ${arg_OPTIONS})
  list(JOIN modules ", " module_list)
  # Files of modules renamed or dropped since the last configuration go, so
  # that no stale header is found in the include directory.
  file(MAKE_DIRECTORY ${dir})
  file(GLOB present LIST_DIRECTORIES false ${dir}/*)
  foreach(f IN LISTS present)
    if(NOT f IN_LIST outputs)
      file(REMOVE ${f})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND xerrt::xerrt-gen ${args} ${files}
    DEPENDS ${files} xerrt::xerrt-gen
    COMMENT "xerrt-gen: ${module_list}"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC ${dir})
  target_link_libraries(${target} PUBLIC xerrt::xerrt)
  # The C entry points take the reader by name: each reader library is
  # linked when it is there (READER has made sure of the one it names),
  # else left out of them.
  foreach(lib libxml2 expat)
    if(TARGET xerrt::${lib})
      target_link_libraries(${target} PUBLIC xerrt::${lib})
    else()
      string(TOUPPER ${lib} upper)
      set_property(SOURCE ${cdec} APPEND PROPERTY COMPILE_DEFINITIONS XERRT_NO_${upper})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY XERRT_GENERATED_DIR ${dir})
  set_property(TARGET ${target} PROPERTY XERRT_GENERATED_FILES ${outputs})
endfunction()

cmake_policy(POP)
