# Run by CTest (through the TEST_INCLUDE_FILES of a test folder): registers one test per
# GoogleTest suite of a test program, named <program's area>/<suite>, which runs the suite's
# tests in one process. A process of its own per test cost a sanitized program's start and
# exit-time leak scan about 1,900 times per run; per suite it is about 500 times.
#
# Set before including this file:
#   KR_TEST_PROGRAM     the test program          KR_TEST_AREA        its area (the name prefix)
#   KR_TEST_SUITE_LIST  where the suite list is kept between runs
#   KR_TEST_FOLDER      the working folder        KR_TEST_LABELS, KR_TEST_ENVIRONMENT
#   KR_TEST_LOCK        a RESOURCE_LOCK or empty
#   KR_TEST_REPORTS     the folder of the suites' GoogleTest reports
#   KR_TEST_COSTS       the file of measured suite seconds (cmake/test-suite-costs.txt)
#   KR_TEST_PER_TEST    true: one test per process instead, named <area>/<suite>.<test>
#
# The list is read again (with --gtest_list_tests) whenever the program is newer than it. A
# program that is missing is one failing test, as CMake's own discovery does.
# A suite passes when none of its tests failed, also when some skipped: skipped tests are counted
# from the suites' reports (KR_TEST_REPORTS/<area>/<suite>.xml, as scripts/test does).

if(NOT EXISTS "${KR_TEST_PROGRAM}")
  add_test("${KR_TEST_AREA}/NOT_BUILT" "${KR_TEST_AREA}/NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${KR_TEST_SUITE_LIST}" OR "${KR_TEST_PROGRAM}" IS_NEWER_THAN "${KR_TEST_SUITE_LIST}")
  execute_process(COMMAND "${KR_TEST_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${KR_TEST_FOLDER}" TIMEOUT 60
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${KR_TEST_PROGRAM} failed (${result}):\n${listing}")
  endif()
  # Suites are the lines that do not start with a space: "Suite." or "Prefix/Suite/0.  # TypeParam = …";
  # their tests follow, indented. The list holds the filter of each CTest test: "Suite.*", or
  # "Suite.Test" when each test runs in a process of its own.
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "" OR line MATCHES "^Running main")
      continue()
    elseif(NOT line MATCHES "^ ")
      string(REGEX REPLACE "\\.$" "" suite "${line}")
      if(NOT KR_TEST_PER_TEST AND NOT suite MATCHES "^DISABLED_")
        string(APPEND suites "${suite}.*\n")
      endif()
    elseif(KR_TEST_PER_TEST)
      string(STRIP "${line}" test)
      if(NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
        string(APPEND suites "${suite}.${test}\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${KR_TEST_SUITE_LIST}" "${suites}")
endif()

# Seconds a suite took in a measured run ("<area>/<suite> <seconds>" per line): a first run starts
# the longest first, so that none of them is left to run alone at the end.
set(known_costs "")
if(EXISTS "${KR_TEST_COSTS}")
  file(STRINGS "${KR_TEST_COSTS}" known_costs REGEX "^${KR_TEST_AREA}/")
endif()

file(STRINGS "${KR_TEST_SUITE_LIST}" suites)
foreach(filter IN LISTS suites)
  string(REGEX REPLACE "\\.\\*$" "" suite "${filter}")
  set(name "${KR_TEST_AREA}/${suite}")
  set(cost 0)
  foreach(known IN LISTS known_costs)
    if(known MATCHES "^([^ ]+) ([0-9.]+)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(cost "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  string(REPLACE "/" "_" report "${suite}")
  add_test("${name}" "${KR_TEST_PROGRAM}" "--gtest_filter=${filter}"
    "--gtest_output=xml:${KR_TEST_REPORTS}/${KR_TEST_AREA}/${report}.xml")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${KR_TEST_FOLDER}"
    LABELS "${KR_TEST_LABELS}" ENVIRONMENT "${KR_TEST_ENVIRONMENT}" COST "${cost}")
  if(KR_TEST_LOCK)
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${KR_TEST_LOCK}")
  endif()
endforeach()
