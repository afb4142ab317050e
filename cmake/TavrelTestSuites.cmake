# The CTest entries of a test executable: its suites dealt out to a few entries (PARTS, one by
# default), each running its suites through --gtest_filter in one process, and the tests of slow
# suites (SPLIT) an entry each, started first. Under the sanitizers every process costs its
# start-up (a fraction of a second for the big executables), so one process per test would cost
# more than the tests. A failing test is named in the entry's output (GoogleTest's own summary).
# Like gtest_discover_tests in its PRE_TEST mode, the suites are listed when CTest runs, from the
# executable's --gtest_list_tests, so building runs no test. The entries are named <prefix>,
# <prefix>/part<k>of<n> and <prefix>/<Suite>.<Test>.
#
# An entry whose tests were all skipped shows as skipped; a suite with some tests skipped passes,
# and tools/test lists the skipped tests with their reasons.

set(TAVREL_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TavrelTestSuitesDiscover.cmake)

# tavrel_add_test_suites(<target> PREFIX <prefix> [LAUNCHER <command...>] [WORKING_DIRECTORY <dir>]
#                        [ENVIRONMENT <NAME=value...>] [RESOURCE_LOCK <name>] [RUN_SERIAL] [PARTS <n>]
#                        [SPLIT <suite...>])
function(tavrel_add_test_suites target)
  cmake_parse_arguments(A "RUN_SERIAL" "PREFIX;WORKING_DIRECTORY;RESOURCE_LOCK;PARTS" "LAUNCHER;ENVIRONMENT;SPLIT" ${ARGN})
  if(NOT A_PARTS)
    set(A_PARTS 1)
  endif()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(words_text)
  foreach(word IN LISTS A_SPLIT)
    string(APPEND words_text " [==[${word}]==]")
  endforeach()
  if(A_LAUNCHER)
    string(APPEND words_text " LAUNCHER")
    foreach(word IN LISTS A_LAUNCHER)
      string(APPEND words_text " [==[${word}]==]")
    endforeach()
  endif()
  set(properties_text " WORKING_DIRECTORY [==[${A_WORKING_DIRECTORY}]==]")
  if(A_ENVIRONMENT)
    string(APPEND properties_text " ENVIRONMENT [==[${A_ENVIRONMENT}]==]")
  endif()
  if(A_RESOURCE_LOCK)
    string(APPEND properties_text " RESOURCE_LOCK [==[${A_RESOURCE_LOCK}]==]")
  endif()
  if(A_RUN_SERIAL)
    string(APPEND properties_text " RUN_SERIAL TRUE")
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"include([==[${TAVREL_TEST_SUITES_SCRIPT}]==])
tavrel_discover_test_suites(
  EXECUTABLE [==[$<TARGET_FILE:${target}>]==] LIST_FILE [==[${base}_suites.cmake]==] PREFIX [==[${A_PREFIX}]==]
  WORKING_DIRECTORY [==[${A_WORKING_DIRECTORY}]==] PROPERTIES_TEXT [===[${properties_text}]===]
  PARTS ${A_PARTS} SPLIT${words_text})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
