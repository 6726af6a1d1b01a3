# system_library(NAME <target> OUTPUT <file base name> [VERSION_SCRIPT <file>]
#                SOURCES ... [LINK ...] [INCLUDE ...])
#
# Builds <target>_obj, an object library that tests link to reach internal
# code, and the shared library <target> made from it.  The shared library
# exports only what its linker version script lists.
function(system_library)
  cmake_parse_arguments(L "" "NAME;OUTPUT;VERSION_SCRIPT" "SOURCES;LINK;INCLUDE" ${ARGN})
  add_library(${L_NAME}_obj OBJECT ${L_SOURCES})
  target_include_directories(${L_NAME}_obj PUBLIC ${L_INCLUDE})
  if(L_LINK)
    target_link_libraries(${L_NAME}_obj PUBLIC ${L_LINK})
  endif()
  string(TOUPPER ${L_NAME} upper)
  target_compile_definitions(${L_NAME}_obj PRIVATE ${upper}_BUILDING=1)

  add_library(${L_NAME} SHARED $<TARGET_OBJECTS:${L_NAME}_obj>)
  target_include_directories(${L_NAME} PUBLIC ${L_INCLUDE})
  if(L_LINK)
    target_link_libraries(${L_NAME} PUBLIC ${L_LINK})
  endif()
  if(L_OUTPUT)
    set_target_properties(${L_NAME} PROPERTIES OUTPUT_NAME ${L_OUTPUT})
  endif()
  if(L_VERSION_SCRIPT)
    target_link_options(${L_NAME} PRIVATE "LINKER:--version-script=${L_VERSION_SCRIPT}")
    set_property(TARGET ${L_NAME} APPEND PROPERTY LINK_DEPENDS ${L_VERSION_SCRIPT})
  endif()
  target_link_options(${L_NAME} PRIVATE "LINKER:--no-undefined")
endfunction()

# system_tests(NAME <program> SOURCES ... LINK ...)
# One GoogleTest program per folder, registered with CTest.
function(system_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LINK" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LINK} GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
endfunction()
