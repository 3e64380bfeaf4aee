# One static library per source area (src/<area>/), one GoogleTest executable per
# test area (tests/<area>/), one Google Benchmark executable per benchmark file.
#
# kr_area(<area> [LIBS <dep::x>...])
#   Builds kr_<area> from every .cpp below src/<area>/, including from src/ as the root
#   ("platform/KRLogger.h"). Areas call each other freely: every program and test
#   executable links all areas as one group, so no area lists the others.
# kr_area_tests(<area> [LIBS ...] [LABELS <label>...] [NEEDS_PROGRAM] [RESOURCE_LOCK <name>])
#   Builds tests_<area> from every .cpp in tests/<area>/ and registers each test with CTest.
#   The label "gl" marks tests that need a display (scripts/test runs them under Xvfb).
#   NEEDS_PROGRAM builds tarvok first, for tests that run it (krtest::tarvokBinary()).
#   RESOURCE_LOCK keeps the area's tests from running at the same time as each other (for
#   tests that drive the shared display's pointer and keyboard focus).
# kr_link_program(<target>)
#   Links an executable against every area.

set(KR_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(KR_TEST_ENVIRONMENT
    "HOME=${CMAKE_BINARY_DIR}/test-home"
    "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/.local/share"
    "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/.cache"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "KR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# Heavy headers precompiled once and reused by every area.
add_library(kr_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(kr_pch PUBLIC dep::json dep::glm)
target_precompile_headers(kr_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
kr_apply_warnings(kr_pch)

function(kr_area area)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${KR_SOURCE_ROOT}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target kr_${area})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${KR_SOURCE_ROOT})
  target_link_libraries(${target} PUBLIC dep::json dep::glm dep::threads ${A_LIBS})
  target_precompile_headers(${target} REUSE_FROM kr_pch)
  kr_apply_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY KR_AREAS ${target})
endfunction()

function(kr_link_program target)
  set_property(GLOBAL APPEND PROPERTY KR_PROGRAMS ${target})
endfunction()

function(kr_area_tests area)
  cmake_parse_arguments(A "NEEDS_PROGRAM" "RESOURCE_LOCK" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target tests_${area})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kr_test_support GTest::gmock GTest::gtest_main ${A_LIBS})
  target_precompile_headers(${target} REUSE_FROM kr_test_pch)
  kr_apply_warnings(${target})
  kr_link_program(${target})
  if(A_NEEDS_PROGRAM)
    add_dependencies(${target} tarvok)
  endif()
  set(labels ${area} ${A_LABELS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Labels and environment go onto the discovered tests through a script of our own, run after the
  # discovery script: this CMake's discovery splits list-valued PROPERTIES apart.
  # LeakSanitizer's exit-time scan can crash while Mesa's driver threads are being torn down,
  # so display tests run without the leak check (the rest of the sanitizers stay on).
  set(environment "${KR_TEST_ENVIRONMENT}")
  if("gl" IN_LIST A_LABELS)
    string(REPLACE "detect_leaks=1" "detect_leaks=0" environment "${environment}")
  endif()
  set(lock "")
  if(A_RESOURCE_LOCK)
    set(lock " RESOURCE_LOCK ${A_RESOURCE_LOCK}")
  endif()
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${properties_script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${environment}\"${lock})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()

# Once every area is known, links each program against all of them as one group.
function(kr_finish_areas)
  get_property(areas GLOBAL PROPERTY KR_AREAS)
  get_property(programs GLOBAL PROPERTY KR_PROGRAMS)
  list(JOIN areas "," area_list)
  foreach(target IN LISTS programs)
    if(areas)
      target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${area_list}>")
    endif()
  endforeach()
endfunction()
