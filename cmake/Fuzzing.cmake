# system_fuzz_test(NAME <test> FUZZER <program>
#                  SOURCES <fuzz target and other files> [SOURCES_OF <targets>]
#                  [INCLUDE <dirs>] [MODULES <targets>]
#                  SECONDS <n> MAX_LEN <n> SEEDS <dir> [DICT <file>])
#
# A libFuzzer test.  Its program and everything it runs carry clang's address
# and undefined-behaviour sanitizers and the fuzzer's coverage: the program's
# own SOURCES, the sources of the SOURCES_OF targets, the platform layer and
# the MODULES, so that an input that takes a new way through any of them
# counts as new.
#
# The instrumented code is built once and shared by every fuzz program: the
# platform layer as the shared library fuzz_platform, the sources of each
# SOURCES_OF target as the object library fuzz_cov_<target>, and each of the
# MODULES targets (an "<name>_obj" object library or a library) as the shared
# library fuzz_<name>, which the program loads at run time from the path in
# the macro <NAME>_PATH.  Each copy is compiled with the include folders of
# the target it copies, so it sees what the target sees.
#
# The test runs the program for SECONDS seconds from a fixed seed, starting
# from the seeds (which keep the inputs that found faults before), so that
# what it covers grows with the machine's speed but its outcome does not; it
# carries the CTest label "fuzz".
#
# The fuzz programs need clang as the compiler of the build: with another
# compiler (or MONGOL_FUZZ off) the tests are left out, with a message.
include_guard(GLOBAL)

option(MONGOL_FUZZ "Build and run the libFuzzer tests (they need clang as the compiler)" ON)
set(SYSTEM_FUZZ OFF)
if(MONGOL_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_C_COMPILER_ID MATCHES "Clang")
    set(SYSTEM_FUZZ ON)
  else()
    message(STATUS "The compiler is not clang: the fuzz tests are left out")
  endif()
endif()
set(SYSTEM_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
set(SYSTEM_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)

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

# Gives the target <copy> the sources of <target>, with the files that
# <target> keeps out of its unity build kept out of this one too (a source
# file's properties belong to the folder that set them).
function(system_fuzz_copy_sources copy target)
  system_fuzz_target_sources(${target} sources)
  foreach(s IN LISTS sources)
    get_source_file_property(skip "${s}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      set_source_files_properties("${s}" TARGET_DIRECTORY ${copy} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  target_sources(${copy} PRIVATE ${sources})
  target_include_directories(${copy} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
endfunction()

# What every instrumented target shares: the sanitizers, and every symbol
# visible, as a library built outside the system's export marks.
function(system_fuzz_instrument target)
  target_compile_options(${target} PRIVATE ${SYSTEM_FUZZ_SANITIZE} ${ARGN})
  target_link_options(${target} PRIVATE ${SYSTEM_FUZZ_SANITIZE})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET default C_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF
    LIBRARY_OUTPUT_DIRECTORY ${SYSTEM_FUZZ_DIR} RUNTIME_OUTPUT_DIRECTORY ${SYSTEM_FUZZ_DIR}
    BUILD_RPATH ${SYSTEM_FUZZ_DIR})
endfunction()

# The platform layer under the sanitizers and with coverage, once.
function(system_fuzz_platform)
  if(TARGET fuzz_platform)
    return()
  endif()
  add_library(fuzz_platform SHARED)
  # Made of the sources of every part of the layer (platform/CMakeLists.txt),
  # compiled with the include folders of the parts, and linked with what the
  # parts link outside the layer.
  get_property(parts GLOBAL PROPERTY PLATFORM_PARTS)
  foreach(part IN LISTS parts)
    system_fuzz_copy_sources(fuzz_platform ${part})
    get_target_property(links ${part} LINK_LIBRARIES)
    list(REMOVE_ITEM links ${parts})
    target_link_libraries(fuzz_platform PUBLIC ${links})
    target_include_directories(fuzz_platform PUBLIC $<TARGET_PROPERTY:${part},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  system_fuzz_instrument(fuzz_platform -fsanitize=fuzzer-no-link)
endfunction()

# The copy of <target> with coverage, linked into the programs: fuzz_cov_<target>.
function(system_fuzz_covered target)
  if(TARGET fuzz_cov_${target})
    return()
  endif()
  add_library(fuzz_cov_${target} OBJECT)
  system_fuzz_copy_sources(fuzz_cov_${target} ${target})
  system_fuzz_instrument(fuzz_cov_${target} -fsanitize=fuzzer-no-link)
endfunction()

# The copy of <target> loaded by path at run time: the shared library fuzz_<name>.
function(system_fuzz_module target name)
  if(TARGET fuzz_${name})
    return()
  endif()
  add_library(fuzz_${name} SHARED)
  system_fuzz_copy_sources(fuzz_${name} ${target})
  system_fuzz_instrument(fuzz_${name} -fsanitize=fuzzer-no-link)
  target_link_libraries(fuzz_${name} PRIVATE fuzz_platform)
endfunction()

function(system_fuzz_test)
  cmake_parse_arguments(F "" "NAME;FUZZER;SECONDS;MAX_LEN;SEEDS;DICT" "SOURCES;SOURCES_OF;INCLUDE;MODULES" ${ARGN})
  if(NOT SYSTEM_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    message(FATAL_ERROR "system_fuzz_test ${F_NAME} needs SECONDS")
  endif()
  system_fuzz_platform()

  add_executable(${F_FUZZER} ${F_SOURCES})
  target_include_directories(${F_FUZZER} PRIVATE ${F_INCLUDE})
  system_fuzz_instrument(${F_FUZZER} -fsanitize=fuzzer-no-link)
  target_link_options(${F_FUZZER} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_FUZZER} PRIVATE fuzz_platform)
  foreach(t IN LISTS F_SOURCES_OF)
    system_fuzz_covered(${t})
    target_link_libraries(${F_FUZZER} PRIVATE fuzz_cov_${t})
  endforeach()
  # Modules are loaded by the program at run time from the path it is given.
  foreach(t IN LISTS F_MODULES)
    string(REGEX REPLACE "_obj$" "" m ${t})
    system_fuzz_module(${t} ${m})
    string(TOUPPER ${m} upper)
    target_compile_definitions(${F_FUZZER} PRIVATE ${upper}_PATH="$<TARGET_FILE:fuzz_${m}>")
    add_dependencies(${F_FUZZER} fuzz_${m})
  endforeach()

  set(dict_arg)
  if(F_DICT)
    get_filename_component(dict "${F_DICT}" ABSOLUTE)
    set(dict_arg "-dict=${dict}")
  endif()
  get_filename_component(seeds "${F_SEEDS}" ABSOLUTE)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_FUZZER}-work)
  # Each run starts from an empty corpus beside the seeds, so that it begins
  # with the same inputs every time.
  add_test(NAME ${F_NAME}
    COMMAND sh -c "rm -rf \"$0/corpus\" && mkdir -p \"$0/corpus\" && cd \"$0\" && exec \"$1\" -max_total_time=${F_SECONDS} -seed=1 -max_len=${F_MAX_LEN} -len_control=20 -timeout=10 ${dict_arg} corpus \"$2\""
            ${work} $<TARGET_FILE:${F_FUZZER}> ${seeds})
  # The run ends by itself after its time; the limit only catches a hang
  # (reading the seeds on a busy machine comes first and may take a while).
  math(EXPR limit "${F_SECONDS} + 300")
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${limit} LABELS fuzz
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
endfunction()
