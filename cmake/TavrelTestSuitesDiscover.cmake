# Run by CTest (through the TEST_INCLUDE_FILES of cmake/TavrelTestSuites.cmake): lists the suites
# of a test executable, once per build of it, and adds their entries.

# tavrel_discover_test_suites(EXECUTABLE <file> LIST_FILE <file> PREFIX <prefix>
#                             WORKING_DIRECTORY <dir> PROPERTIES_TEXT <text> [PARTS <n>]
#                             [SPLIT <suite...>] [LAUNCHER <command...>])
# The suites are dealt out in turn to PARTS entries (one by default), each running its suites
# through --gtest_filter. A suite named in SPLIT (a slow one) gets an entry per test instead,
# scheduled before the others. PROPERTIES_TEXT is set_tests_properties text for every entry.
function(tavrel_discover_test_suites)
  cmake_parse_arguments(A "" "EXECUTABLE;LIST_FILE;PREFIX;WORKING_DIRECTORY;PROPERTIES_TEXT;PARTS" "SPLIT;LAUNCHER" ${ARGN})
  if(NOT A_PARTS)
    set(A_PARTS 1)
  endif()
  set(exe "${A_EXECUTABLE}")
  set(list_file "${A_LIST_FILE}")
  if(NOT EXISTS "${exe}")
    # Not built: an entry that fails, so that the missing tests cannot go unnoticed.
    add_test("${A_PREFIX}/NOT_BUILT" "${exe}")
    return()
  endif()
  # Listed again after a new build of the executable or a change of these rules.
  if(NOT EXISTS "${list_file}" OR "${exe}" IS_NEWER_THAN "${list_file}"
     OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${list_file}"
     OR "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND ${A_LAUNCHER} "${exe}" --gtest_list_tests
      WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" TIMEOUT 300
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Listing the tests of ${exe} failed (${rc}):\n${out}\n${err}")
    endif()
    # Comments (type and value parameters) go; names never hold list or bracket characters.
    string(REGEX REPLACE "  #[^\n]*" "" out "${out}")
    string(REGEX REPLACE "[][;\\\\]" "" out "${out}")
    string(REPLACE "\n" ";" lines "${out}")
    # An entry whose tests were all skipped: GoogleTest's summary ends with its skipped list and
    # passes none (anything after it, a sanitizer report say, keeps the entry a failure).
    set(skipped_re "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]+\n)+(\n  YOU HAVE [0-9]+ DISABLED TESTS?\n\n)?$")
    set(launcher_text "")
    foreach(word IN LISTS A_LAUNCHER)
      string(APPEND launcher_text " [==[${word}]==]")
    endforeach()
    set(content "")
    set(suite "")
    set(tests "")
    set(next_part 0)
    foreach(part RANGE 1 ${A_PARTS})
      set(part_filter_${part} "")
      set(part_count_${part} 0)
    endforeach()
    # The line added last ends the last suite.
    list(APPEND lines "-")
    foreach(line IN LISTS lines)
      if(line MATCHES "^  ([^ ]+)$")
        # (Each MATCHES sets CMAKE_MATCH_1 anew.)
        set(test "${CMAKE_MATCH_1}")
        if(NOT test MATCHES "^DISABLED_")
          list(APPEND tests "${test}")
        endif()
        continue()
      endif()
      list(LENGTH tests count)
      if(NOT suite STREQUAL "" AND count GREATER 0)
        list(FIND A_SPLIT "${suite}" split_index)
        if(split_index GREATER -1)
          foreach(test IN LISTS tests)
            set(name "${A_PREFIX}/${suite}.${test}")
            string(APPEND content
              "add_test([==[${name}]==]${launcher_text} [==[${exe}]==] [==[--gtest_filter=${suite}.${test}]==])\n"
              "set_tests_properties([==[${name}]==] PROPERTIES${A_PROPERTIES_TEXT} COST 1000"
              " SKIP_REGULAR_EXPRESSION [==[${skipped_re}]==])\n")
          endforeach()
        else()
          math(EXPR part "${next_part} % ${A_PARTS} + 1")
          math(EXPR next_part "${next_part} + 1")
          if(part_filter_${part} STREQUAL "")
            set(part_filter_${part} "${suite}.*")
          else()
            string(APPEND part_filter_${part} ":${suite}.*")
          endif()
          math(EXPR part_count_${part} "${part_count_${part}} + ${count}")
        endif()
      endif()
      set(suite "")
      set(tests "")
      if(line MATCHES "^([^ ]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_|/DISABLED_")
          set(suite "")
        endif()
      endif()
    endforeach()
    foreach(part RANGE 1 ${A_PARTS})
      if(part_filter_${part} STREQUAL "")
        continue()
      endif()
      if(A_PARTS EQUAL 1)
        set(name "${A_PREFIX}")
      else()
        set(name "${A_PREFIX}/part${part}of${A_PARTS}")
      endif()
      string(APPEND content
        "add_test([==[${name}]==]${launcher_text} [==[${exe}]==] [==[--gtest_filter=${part_filter_${part}}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES${A_PROPERTIES_TEXT} COST ${part_count_${part}}"
        " SKIP_REGULAR_EXPRESSION [==[${skipped_re}]==])\n")
    endforeach()
    file(WRITE "${list_file}" "${content}")
  endif()
  include("${list_file}")
endfunction()
