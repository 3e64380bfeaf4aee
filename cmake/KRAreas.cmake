# The program's source areas and what each may use.
#
# An area is a folder below src/ (a sub-folder may be an area of its own, such as world/core);
# its files belong to the deepest area whose folder holds them. Each area becomes one library,
# kr_<area> with '/' turned into '_' (kr_world_core), and links exactly the areas it declares.
# The declarations are the layers of the program: the configure step refuses a cycle among them
# unless both directions of the tie are declared allowed with a reason, and the structure test
# (tests/build) refuses an #include "<area>/..." of an area that the including area does not use.
#
# kr_area(<area> [USES <area>...] [LIBS <dep::x>...] ABOUT "<what it is>")
#   Declares an area. Its library holds every .cpp below src/<area>/ outside deeper areas; an
#   area without sources is an interface library of its uses.
# kr_allow_two_way(<area> <area> "<reason>")
#   Allows the two areas to use each other.
# kr_build_areas()
#   Checks the declarations, makes the libraries of the areas this build folder builds (all, or
#   those KR_AREAS names with everything they use) and writes ${CMAKE_BINARY_DIR}/areas.txt.
# kr_area_tests(<name> [USES <area>...] [LIBS ...] [LABELS <label>...] [NEEDS_PROGRAM] [RESOURCE_LOCK <name>]
#               [PROCESS_PER_TEST])
#   Builds tests_<name> from every .cpp in tests/<name>/ and registers each of its GoogleTest
#   suites with CTest as <name>/<suite> (the suite's tests run in one process). It
#   links the areas it names (by default <name> and its sub-areas) and is left out of a build
#   that lacks one of them. The label "gl" marks tests that need a display (scripts/test runs
#   them under Xvfb). NEEDS_PROGRAM builds tarvok first, for tests that run it
#   (krtest::tarvokBinary()). RESOURCE_LOCK keeps the area's tests from running at the same
#   time as each other (for tests that drive the shared display's pointer and keyboard focus).
#   PROCESS_PER_TEST registers each test instead, <name>/<suite>.<test>, in a process of its own
#   (for tests that cannot follow each other in one process).
#   A run without timings of its own yet (a fresh build folder) starts the suites that
#   cmake/test-suite-costs.txt lists, longest first.
# kr_link_program(<target> [USES <area>...])
#   Links an executable against the areas it names, or against every area of this build.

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

# The JSON instances pch.h declares extern, which every user of the precompiled header links.
# Two files, so that they compile side by side.
add_library(kr_json_instances STATIC ${CMAKE_SOURCE_DIR}/cmake/json_value_instances.cpp
                                     ${CMAKE_SOURCE_DIR}/cmake/json_reader_instances.cpp)
set_target_properties(kr_json_instances PROPERTIES UNITY_BUILD OFF)
target_include_directories(kr_json_instances PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
target_link_libraries(kr_json_instances PUBLIC dep::json dep::glm)
target_precompile_headers(kr_json_instances REUSE_FROM kr_pch)
kr_apply_warnings(kr_json_instances)

function(kr_area_target out area)
  string(REPLACE "/" "_" id "${area}")
  set(${out} kr_${id} PARENT_SCOPE)
endfunction()

function(kr_area area)
  cmake_parse_arguments(A "" "ABOUT" "USES;LIBS" ${ARGN})
  if(NOT A_ABOUT)
    message(FATAL_ERROR "kr_area(${area}): ABOUT says in one line what the area is")
  endif()
  get_property(declared GLOBAL PROPERTY KR_DECLARED_AREAS)
  if(area IN_LIST declared)
    message(FATAL_ERROR "kr_area(${area}): declared twice")
  endif()
  set_property(GLOBAL APPEND PROPERTY KR_DECLARED_AREAS ${area})
  set_property(GLOBAL PROPERTY KR_AREA_USES_${area} "${A_USES}")
  set_property(GLOBAL PROPERTY KR_AREA_LIBS_${area} "${A_LIBS}")
  set_property(GLOBAL PROPERTY KR_AREA_ABOUT_${area} "${A_ABOUT}")
endfunction()

function(kr_allow_two_way first second reason)
  set_property(GLOBAL APPEND PROPERTY KR_ALLOWED_TIES "${first}|${second}|${reason}")
endfunction()

# True in <out> when first and second may use each other.
function(_kr_tie_allowed out first second)
  get_property(ties GLOBAL PROPERTY KR_ALLOWED_TIES)
  set(found FALSE)
  foreach(tie IN LISTS ties)
    string(REPLACE "|" ";" parts "${tie}")
    list(GET parts 0 a)
    list(GET parts 1 b)
    if((a STREQUAL first AND b STREQUAL second) OR (a STREQUAL second AND b STREQUAL first))
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Depth-first walk from area along declared uses; a use that leads back onto the walk's path is
# a cycle, refused unless it is an allowed two-way tie of two neighbours.
function(_kr_check_cycles_from area path)
  get_property(done GLOBAL PROPERTY KR_CYCLE_CHECKED)
  if(area IN_LIST done)
    return()
  endif()
  list(APPEND path ${area})
  get_property(uses GLOBAL PROPERTY KR_AREA_USES_${area})
  foreach(used IN LISTS uses)
    list(FIND path ${used} at)
    if(at GREATER -1)
      list(LENGTH path length)
      math(EXPR before_last "${length} - 2")
      _kr_tie_allowed(allowed ${area} ${used})
      if(NOT (allowed AND at EQUAL before_last))
        list(SUBLIST path ${at} -1 cycle)
        list(APPEND cycle ${used})
        list(JOIN cycle " -> " text)
        message(FATAL_ERROR "Areas: the declared uses form a cycle: ${text}\n"
                            "Cut it, or declare the tie with kr_allow_two_way and its reason.")
      endif()
    else()
      _kr_check_cycles_from(${used} "${path}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KR_CYCLE_CHECKED ${area})
endfunction()

# The areas named, with everything they use.
function(_kr_area_closure out)
  set(result)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending area)
    if(NOT area IN_LIST result)
      list(APPEND result ${area})
      get_property(uses GLOBAL PROPERTY KR_AREA_USES_${area})
      list(APPEND pending ${uses})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_kr_make_area_library area)
  get_property(declared GLOBAL PROPERTY KR_DECLARED_AREAS)
  get_property(uses GLOBAL PROPERTY KR_AREA_USES_${area})
  get_property(libs GLOBAL PROPERTY KR_AREA_LIBS_${area})
  kr_area_target(target ${area})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${KR_SOURCE_ROOT}/${area}/*.cpp)
  foreach(other IN LISTS declared)
    string(FIND "${other}" "${area}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${KR_SOURCE_ROOT}/${other}/")
    endif()
  endforeach()
  set(used_targets)
  foreach(used IN LISTS uses)
    kr_area_target(used_target ${used})
    list(APPEND used_targets ${used_target})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${KR_SOURCE_ROOT})
    target_link_libraries(${target} PUBLIC dep::json kr_json_instances dep::glm dep::threads ${libs} ${used_targets})
    target_precompile_headers(${target} REUSE_FROM kr_pch)
    kr_apply_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${KR_SOURCE_ROOT})
    target_link_libraries(${target} INTERFACE dep::json kr_json_instances dep::glm dep::threads ${libs} ${used_targets})
  endif()
endfunction()

function(_kr_write_declarations)
  get_property(declared GLOBAL PROPERTY KR_DECLARED_AREAS)
  get_property(ties GLOBAL PROPERTY KR_ALLOWED_TIES)
  set(text "# Written by the configure step from the kr_area declarations of src/CMakeLists.txt.\n")
  foreach(area IN LISTS declared)
    get_property(uses GLOBAL PROPERTY KR_AREA_USES_${area})
    get_property(about GLOBAL PROPERTY KR_AREA_ABOUT_${area})
    list(JOIN uses " " used)
    string(APPEND text "area ${area}\nuses ${used}\nabout ${about}\n")
  endforeach()
  foreach(tie IN LISTS ties)
    string(REPLACE "|" ";" parts "${tie}")
    list(GET parts 0 a)
    list(GET parts 1 b)
    list(GET parts 2 reason)
    string(APPEND text "tie ${a} ${b} ${reason}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/areas.txt "${text}")
endfunction()

function(kr_build_areas)
  get_property(declared GLOBAL PROPERTY KR_DECLARED_AREAS)
  foreach(area IN LISTS declared)
    get_property(uses GLOBAL PROPERTY KR_AREA_USES_${area})
    foreach(used IN LISTS uses)
      if(NOT used IN_LIST declared)
        message(FATAL_ERROR "Areas: ${area} uses '${used}', which is not an area")
      endif()
    endforeach()
  endforeach()
  foreach(area IN LISTS declared)
    _kr_check_cycles_from(${area} "")
  endforeach()
  _kr_write_declarations()
  # A private build folder may build only some areas (-DKR_AREAS="legacy/assets;config"), with
  # everything they use, so that work in progress elsewhere in the tree does not stop it.
  if(KR_AREAS)
    foreach(area IN LISTS KR_AREAS)
      if(NOT area IN_LIST declared)
        message(FATAL_ERROR "KR_AREAS names '${area}', which is not an area")
      endif()
    endforeach()
    _kr_area_closure(built ${KR_AREAS})
  else()
    set(built ${declared})
  endif()
  set(ordered)
  foreach(area IN LISTS declared)
    if(area IN_LIST built)
      list(APPEND ordered ${area})
      _kr_make_area_library(${area})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY KR_BUILT_AREAS ${ordered})
endfunction()

# True in <out> when this build folder builds every area named.
function(kr_areas_built out)
  get_property(built GLOBAL PROPERTY KR_BUILT_AREAS)
  set(result TRUE)
  foreach(area IN LISTS ARGN)
    if(NOT area IN_LIST built)
      set(result FALSE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(kr_link_program target)
  cmake_parse_arguments(A "" "" "USES" ${ARGN})
  set(areas ${A_USES})
  if(NOT areas)
    get_property(areas GLOBAL PROPERTY KR_BUILT_AREAS)
  endif()
  foreach(area IN LISTS areas)
    kr_area_target(area_target ${area})
    target_link_libraries(${target} PRIVATE ${area_target})
  endforeach()
endfunction()

function(kr_area_tests name)
  cmake_parse_arguments(A "NEEDS_PROGRAM;PROCESS_PER_TEST" "RESOURCE_LOCK" "USES;LIBS;LABELS" ${ARGN})
  set(uses ${A_USES})
  if(NOT uses)
    get_property(declared GLOBAL PROPERTY KR_DECLARED_AREAS)
    foreach(area IN LISTS declared)
      string(FIND "${area}" "${name}/" at)
      if(area STREQUAL name OR at EQUAL 0)
        list(APPEND uses ${area})
      endif()
    endforeach()
  endif()
  kr_areas_built(complete ${uses})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources OR NOT complete)
    return()
  endif()
  set(target tests_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kr_test_support GTest::gmock GTest::gtest_main ${A_LIBS})
  target_precompile_headers(${target} REUSE_FROM kr_test_pch)
  kr_apply_warnings(${target})
  kr_link_program(${target} USES ${uses})
  if(A_NEEDS_PROGRAM)
    add_dependencies(${target} tarvok)
  endif()
  # Each GoogleTest suite becomes one CTest test, <name>/<suite> (cmake/KRTestSuites.cmake).
  # LeakSanitizer's exit-time scan can crash while Mesa's driver threads are being torn down,
  # so display tests run without the leak check (the rest of the sanitizers stay on).
  set(environment "${KR_TEST_ENVIRONMENT}")
  if("gl" IN_LIST A_LABELS)
    string(REPLACE "detect_leaks=1" "detect_leaks=0" environment "${environment}")
  endif()
  set(labels ${name} ${A_LABELS})
  set(filters suite_filters)
  if(A_PROCESS_PER_TEST)
    set(filters test_filters)
  endif()
  set(suites_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  string(CONCAT suites_settings
    "set(KR_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])\n"
    "set(KR_TEST_AREA ${name})\n"
    "set(KR_TEST_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_${filters}.txt]==])\n"
    "set(KR_TEST_PER_TEST ${A_PROCESS_PER_TEST})\n"
    "set(KR_TEST_FOLDER [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(KR_TEST_LABELS [==[${labels}]==])\n"
    "set(KR_TEST_ENVIRONMENT [==[${environment}]==])\n"
    "set(KR_TEST_LOCK [==[${A_RESOURCE_LOCK}]==])\n"
    "set(KR_TEST_REPORTS [==[${CMAKE_BINARY_DIR}/test-reports]==])\n"
    "set(KR_TEST_COSTS [==[${CMAKE_SOURCE_DIR}/cmake/test-suite-costs.txt]==])\n"
    "include([==[${CMAKE_SOURCE_DIR}/cmake/KRTestSuites.cmake]==])\n")
  file(GENERATE OUTPUT ${suites_script} CONTENT "${suites_settings}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites_script})
endfunction()
