# How the system's libraries, programs and tests are built.  Every library
# goes through system_library, every test program through system_tests, and
# every library with a version script gets its export check from
# system_exports_test, so that all of them build, link, install and check the
# same way.
#
# A library of one folder:
#
#   system_library(NAME Halvex OUTPUT Halvex
#     VERSION_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/halvex.map
#     SOURCES src/halvex.cpp
#     LINK ostrel platform
#     INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include)
#
#   builds the object library Halvex_obj (what the tests link, to reach
#   internal code) and the shared library Halvex (libHalvex.so) made of it.
#   Its sources are compiled with HALVEX_BUILDING defined and with hidden
#   visibility; what the library exports is marked HALVEX_API (halvex/export.h)
#   and listed in its version script.  Without VERSION_SCRIPT (the platform
#   layer) the marks alone decide.
#
# A library assembled from the folders of a subsystem (Kesmo): each folder
# builds its part, and the library is made of the parts:
#
#   # editor/view/CMakeLists.txt
#   system_library_part(NAME kesmo_view LIBRARY Kesmo
#     SOURCES src/<one file per line>
#     LINK kesmo_document platform
#     INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include)
#
#   # editor/CMakeLists.txt, after the folders
#   system_library(NAME Kesmo OUTPUT Kesmo
#     VERSION_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/kesmo.map
#     PARTS kesmo_document kesmo_view)
#
#   A part is an object library compiled as a piece of LIBRARY (KESMO_BUILDING
#   defined); tests link the part directly.  What a part links and includes
#   passes on to the users of the library.
#
# Tests and export checks, in a folder's tests/:
#
#   system_tests(NAME halvex_tests SOURCES halvex_test.cpp LINK Halvex_obj platform)
#   system_exports_test(NAME charset_exports LIBRARY Halvex)
#
#   The export check compares `nm -D --defined-only` of the built library
#   with its version script: C names against the symbols as they are,
#   entries of extern "C++" blocks (exact quoted names, or patterns with *)
#   against the demangled names.  Every symbol must be listed, every exact
#   entry exported, and every pattern must match something.
#
# A program:
#
#   system_program(NAME tavrel SOURCES src/<...> LINK platform)
#
# Install: `cmake --install <build> --prefix <dir>` puts the libraries into
# <dir>/lib and the programs into <dir>/bin.  The libraries' run path is
# $ORIGIN and the programs' $ORIGIN/../lib, so that an installed tree finds
# its libraries, and the libraries find each other by name, as the build
# tree's lib/ does (LoadLibrary looks beside the calling library first).
include_guard(GLOBAL)
include(GNUInstallDirs)

set(SYSTEM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# system_library_part(NAME <object library> LIBRARY <library>
#                     SOURCES ... [LINK ...] [INCLUDE ...])
function(system_library_part)
  cmake_parse_arguments(P "" "NAME;LIBRARY" "SOURCES;LINK;INCLUDE" ${ARGN})
  if(NOT P_NAME OR NOT P_LIBRARY OR NOT P_SOURCES)
    message(FATAL_ERROR "system_library_part needs NAME, LIBRARY and SOURCES")
  endif()
  add_library(${P_NAME} OBJECT ${P_SOURCES})
  if(P_INCLUDE)
    target_include_directories(${P_NAME} PUBLIC ${P_INCLUDE})
  endif()
  if(P_LINK)
    target_link_libraries(${P_NAME} PUBLIC ${P_LINK})
  endif()
  string(TOUPPER ${P_LIBRARY} upper)
  target_compile_definitions(${P_NAME} PRIVATE ${upper}_BUILDING=1)
  set_target_properties(${P_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Nothing replaces a library's exported functions from outside, so its own
  # calls to them go straight to them and may be inlined.
  target_compile_options(${P_NAME} PRIVATE -fno-semantic-interposition)
endfunction()

# system_library(NAME <target> [OUTPUT <file base name>] [VERSION_SCRIPT <file>]
#                (SOURCES ... [LINK ...] [INCLUDE ...] | PARTS ...))
function(system_library)
  cmake_parse_arguments(L "" "NAME;OUTPUT;VERSION_SCRIPT" "SOURCES;LINK;INCLUDE;PARTS" ${ARGN})
  if(L_SOURCES AND L_PARTS)
    message(FATAL_ERROR "system_library ${L_NAME}: SOURCES or PARTS, not both")
  endif()
  set(parts ${L_PARTS})
  if(L_SOURCES)
    system_library_part(NAME ${L_NAME}_obj LIBRARY ${L_NAME}
      SOURCES ${L_SOURCES} LINK ${L_LINK} INCLUDE ${L_INCLUDE})
    set(parts ${L_NAME}_obj)
  endif()
  if(NOT parts)
    message(FATAL_ERROR "system_library ${L_NAME} has neither SOURCES nor PARTS")
  endif()

  add_library(${L_NAME} SHARED)
  # An object library linked directly gives its objects to this library
  # only; its include folders and links pass on to the library's users.
  target_link_libraries(${L_NAME} PUBLIC ${parts})
  if(L_OUTPUT)
    set_target_properties(${L_NAME} PROPERTIES OUTPUT_NAME ${L_OUTPUT})
  endif()
  if(L_VERSION_SCRIPT)
    target_link_options(${L_NAME} PRIVATE "LINKER:--version-script=${L_VERSION_SCRIPT}")
    set_property(TARGET ${L_NAME} APPEND PROPERTY LINK_DEPENDS ${L_VERSION_SCRIPT})
    set_target_properties(${L_NAME} PROPERTIES SYSTEM_VERSION_SCRIPT ${L_VERSION_SCRIPT})
  endif()
  target_link_options(${L_NAME} PRIVATE "LINKER:--no-undefined")
  set_target_properties(${L_NAME} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${L_NAME} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# system_program(NAME <program> SOURCES ... [LINK ...])
function(system_program)
  cmake_parse_arguments(G "" "NAME" "SOURCES;LINK" ${ARGN})
  add_executable(${G_NAME} ${G_SOURCES})
  if(G_LINK)
    target_link_libraries(${G_NAME} PRIVATE ${G_LINK})
  endif()
  set_target_properties(${G_NAME} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS ${G_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# system_exports_test(NAME <test> LIBRARY <library made by system_library>)
function(system_exports_test)
  cmake_parse_arguments(E "" "NAME;LIBRARY" "" ${ARGN})
  get_target_property(map ${E_LIBRARY} SYSTEM_VERSION_SCRIPT)
  if(NOT map)
    message(FATAL_ERROR "system_exports_test: ${E_LIBRARY} has no version script")
  endif()
  add_test(NAME ${E_NAME}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${E_LIBRARY}> -DMAP=${map}
            -P ${SYSTEM_CMAKE_DIR}/CheckExports.cmake)
  set_tests_properties(${E_NAME} PROPERTIES LABELS unit)
endfunction()

# system_tests(NAME <program> SOURCES ... LINK ... [REFERENCE <gtest filter>])
# One GoogleTest program per folder, registered with CTest.  Its tests carry
# the label "unit", those that REFERENCE names (positive GoogleTest patterns
# joined by ':') the label "reference": they compare with outside references
# (HarfBuzz, Noto Sans Mongolian, the Unicode data).  Fuzz tests carry the
# label "fuzz" (cmake/Fuzzing.cmake), so that `ctest -LE fuzz` or
# `ctest -L unit` leaves out the long runs.
function(system_tests)
  cmake_parse_arguments(T "" "NAME;REFERENCE" "SOURCES;LINK" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LINK} GTest::gmock GTest::gtest GTest::gtest_main)
  set(environment "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
  if(T_REFERENCE)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_REFERENCE}"
      PROPERTIES ENVIRONMENT "${environment}" LABELS unit)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_REFERENCE}"
      PROPERTIES ENVIRONMENT "${environment}" LABELS reference)
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${environment}" LABELS unit)
  endif()
endfunction()
