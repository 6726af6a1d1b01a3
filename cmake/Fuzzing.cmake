# system_fuzz_test(NAME <test> FUZZER <program>
#                  SOURCES <fuzz target and other files> [SOURCES_OF <targets>]
#                  [INCLUDE <dirs>] [MODULES <targets>]
#                  RUNS <n> MAX_LEN <n> SEEDS <dir> [DICT <file>])
#
# A libFuzzer test: the fuzz program is built with clang as a small project of
# its own (cmake/fuzz), from the same sources as the libraries, so that all of
# it carries clang's fuzzing and sanitizer instrumentation.  The platform
# layer is a shared library there, as here.  The program is made of SOURCES
# and the sources of the SOURCES_OF targets; each of the MODULES targets (an
# "<name>_obj" object library or a library) becomes a shared library <name>
# of that project, loaded by the program at run time from the path in the
# macro <NAME>_PATH.  The test runs the program for RUNS inputs from a fixed
# seed, under the address and undefined-behaviour sanitizers; it carries the
# CTest label "fuzz".
#
# Without clang the test is left out, with a message.
include_guard(GLOBAL)
find_program(SYSTEM_FUZZ_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
find_program(SYSTEM_FUZZ_CLANG NAMES clang clang-19 clang-18 clang-17 clang-16 clang-15 clang-14)
include(ExternalProject)

# The C and C++ sources of a target, with absolute paths.
function(system_fuzz_target_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(result)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.(cpp|cc|c)$")
      if(IS_ABSOLUTE "${s}")
        list(APPEND result "${s}")
      else()
        list(APPEND result "${dir}/${s}")
      endif()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(system_fuzz_test)
  cmake_parse_arguments(F "" "NAME;FUZZER;RUNS;MAX_LEN;SEEDS;DICT" "SOURCES;SOURCES_OF;INCLUDE;MODULES" ${ARGN})
  if(NOT SYSTEM_FUZZ_CLANGXX OR NOT SYSTEM_FUZZ_CLANG)
    message(STATUS "No clang: the fuzz test ${F_NAME} is left out")
    return()
  endif()

  set(sources)
  foreach(s IN LISTS F_SOURCES)
    get_filename_component(s "${s}" ABSOLUTE)
    list(APPEND sources "${s}")
  endforeach()
  foreach(t IN LISTS F_SOURCES_OF)
    system_fuzz_target_sources(${t} more)
    list(APPEND sources ${more})
  endforeach()
  system_fuzz_target_sources(platform_obj platform_sources)

  set(module_args)
  set(modules)
  foreach(t IN LISTS F_MODULES)
    string(REGEX REPLACE "_obj$" "" m ${t})
    list(APPEND modules ${m})
    system_fuzz_target_sources(${t} module_sources)
    get_target_property(module_include ${t} INCLUDE_DIRECTORIES)
    string(REPLACE ";" "|" module_sources "${module_sources}")
    string(REPLACE ";" "|" module_include "${module_include}")
    list(APPEND module_args "-D${m}_SOURCES=${module_sources}" "-D${m}_INCLUDE=${module_include}")
  endforeach()
  string(REPLACE ";" "|" sources "${sources}")
  string(REPLACE ";" "|" platform_sources "${platform_sources}")
  string(REPLACE ";" "|" include "${F_INCLUDE}")
  string(REPLACE ";" "|" modules "${modules}")

  set(binary_dir ${CMAKE_CURRENT_BINARY_DIR}/${F_FUZZER}-project)
  ExternalProject_Add(${F_FUZZER}_project
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/fuzz
    BINARY_DIR ${binary_dir}
    LIST_SEPARATOR |
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_C_COMPILER=${SYSTEM_FUZZ_CLANG}
      -DCMAKE_CXX_COMPILER=${SYSTEM_FUZZ_CLANGXX}
      -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}
      -DFUZZER=${F_FUZZER}
      -DFUZZER_SOURCES=${sources}
      -DFUZZER_INCLUDE=${include}
      -DPLATFORM_SOURCES=${platform_sources}
      -DMODULES=${modules}
      ${module_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL OFF)

  set(dict_arg)
  if(F_DICT)
    get_filename_component(dict "${F_DICT}" ABSOLUTE)
    set(dict_arg "-dict=${dict}")
  endif()
  get_filename_component(seeds "${F_SEEDS}" ABSOLUTE)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_FUZZER}-work)
  # Each run starts from an empty corpus beside the seeds, so that it tries
  # the same inputs every time.
  add_test(NAME ${F_NAME}
    COMMAND sh -c "rm -rf \"$0/corpus\" && mkdir -p \"$0/corpus\" && cd \"$0\" && exec \"$1\" -runs=${F_RUNS} -seed=1 -max_len=${F_MAX_LEN} -len_control=20 -timeout=10 ${dict_arg} corpus \"$2\""
            ${work} ${binary_dir}/${F_FUZZER} ${seeds})
  # The time limit only catches a hang: a fixed number of runs on a busy
  # machine (the whole suite runs in parallel) may take minutes.
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 400 LABELS fuzz
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
endfunction()
