# tavrel_library(<target> DIR <folder> [DEPS <libs...>] [PRIVATE_DEPS <libs...>] [TEST_DEPS <libs...>]
#                [LAUNCHER <command...>])
# Builds one static library from every .cpp of <folder> (recursively when RECURSE is given)
# and, when tests are on, the test executable <target>_tests from tests/<folder>.
# LAUNCHER runs the test executable (discovery too) through a command, e.g. LAUNCHER xvfb-run -a
# for tests that need an X server; when the command's program is missing the tests run bare (and
# skip what needs it). Tests with a launcher run one at a time among themselves.
function(tavrel_library target)
  cmake_parse_arguments(A "RECURSE" "DIR" "DEPS;PRIVATE_DEPS;TEST_DEPS;LAUNCHER" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${A_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${A_DIR}/*.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(TAVREL_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/${A_DIR})
    if(A_RECURSE)
      file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${A_DIR}/*.cpp)
    else()
      file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${A_DIR}/*.cpp)
    endif()
    if(tests)
      add_executable(${target}_tests ${tests})
      target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      target_include_directories(${target}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_compile_definitions(${target}_tests PRIVATE
        TAVREL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
        TAVREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      set(lock_property)
      if(A_LAUNCHER)
        list(GET A_LAUNCHER 0 launcher_program)
        find_program(${target}_LAUNCHER_PROGRAM ${launcher_program})
        if(${target}_LAUNCHER_PROGRAM)
          list(REMOVE_AT A_LAUNCHER 0)
          set_target_properties(${target}_tests PROPERTIES
            CROSSCOMPILING_EMULATOR "${${target}_LAUNCHER_PROGRAM};${A_LAUNCHER}")
          # Parallel launchers would race for the same resources (xvfb-run -a for a display number).
          set(lock_property RESOURCE_LOCK ${launcher_program})
        endif()
      endif()
      gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1" ${lock_property})
    endif()
  endif()
endfunction()

# tavrel_benchmark(<name> <sources...> LIBS <libs...>)
function(tavrel_benchmark name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()
