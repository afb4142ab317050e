# Build rules shared by every library of the engine and the game.
#
# Paths are taken from Tavrel_SOURCE_DIR and Tavrel_BINARY_DIR (set by project(Tavrel)), never
# from CMAKE_SOURCE_DIR, so that another project can add the engine with add_subdirectory.
#
# Build speed: every library and every test executable is a unity build (batches of
# TAVREL_LIBRARY_UNITY_BATCH and TAVREL_TEST_UNITY_BATCH sources in one translation unit), so a
# file-local name (static function, anonymous namespace, test helper) must be unique among the
# sources of its target. Precompiled headers (TAVREL_PCH, TAVREL_LIBRARY_PCH: the standard headers
# of TAVREL_STD_PCH, the test framework, and what a library names with PCH / TEST_PCH) are off by
# default: beside the unity batches they cost more than they save. CTest runs a test executable in
# a few processes, each for several suites (see cmake/TavrelTestSuites.cmake), not one per test.

include(${CMAKE_CURRENT_LIST_DIR}/TavrelTestSuites.cmake)

option(TAVREL_PCH "Compile the test executables with precompiled headers" OFF)
option(TAVREL_LIBRARY_PCH "Precompiled headers for the libraries too" OFF)
option(TAVREL_UNITY "Compile the libraries and test executables as unity builds" ON)
set(TAVREL_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per unity batch")
# The test sources themselves compile without optimisation in Debug builds (the sanitizer build):
# the libraries they test keep the build type's flags, and unoptimised test code, still fully
# instrumented, compiles in less than half the time. Optimised builds optimise the tests too.
set(TAVREL_TEST_DEBUG_FLAGS -O0 CACHE STRING "Extra flags of the test sources in Debug builds")
set(TAVREL_LIBRARY_UNITY_BATCH 4 CACHE STRING "Library sources per unity batch (0: no unity build)")
# The test sources' flags: those of Debug builds, and in optimised builds with GCC 12 no -Wrestrict,
# which that compiler gives for libstdc++'s own copies inside std::string's operator+ once it is
# inlined with constant lengths (a false positive of that version: the sources overlap nothing);
# the tests concatenate strings everywhere. Every other warning stays on.
set(TAVREL_TEST_FLAGS $<$<CONFIG:Debug>:${TAVREL_TEST_DEBUG_FLAGS}>
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)

# Standard headers that nearly every source of the engine reads.
set(TAVREL_STD_PCH
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view> <type_traits>
  <unordered_map> <utility> <vector>)
# The test framework, for every test executable.
set(TAVREL_TEST_FRAMEWORK_PCH <gtest/gtest.h> <gmock/gmock.h>)

# The counting allocator that the tests and benchmarks which count allocations share: compiled
# once, linked into each of them.
function(tavrel_allocation_counter)
  if(NOT TARGET tavrel_allocation_counter)
    add_library(tavrel_allocation_counter OBJECT ${Tavrel_SOURCE_DIR}/tests/game/rules/AllocationCounter.cpp)
    target_include_directories(tavrel_allocation_counter PUBLIC ${Tavrel_SOURCE_DIR}/tests)
  endif()
endfunction()

# The socket calls of the tests' local HTTP server (tests/TestSockets.h), compiled once for every
# test executable (on Windows over winsock).
function(tavrel_test_sockets)
  if(NOT TARGET tavrel_test_sockets)
    set(sources ${Tavrel_SOURCE_DIR}/tests/TestSocketsPosix.cpp ${Tavrel_SOURCE_DIR}/tests/TestSocketsWin32.cpp)
    tavrel_platform_sources(sources)
    add_library(tavrel_test_sockets OBJECT ${sources})
    target_include_directories(tavrel_test_sockets PUBLIC ${Tavrel_SOURCE_DIR}/tests)
    if(WIN32)
      target_link_libraries(tavrel_test_sockets PUBLIC ws2_32)
    endif()
  endif()
endfunction()

# The main of every test executable (GoogleTest's, with the watchdog of tests/TestWatchdog.h that
# ends a test running past its time limit, naming it), compiled once for all of them.
function(tavrel_test_main)
  if(NOT TARGET tavrel_test_main)
    set(sources ${Tavrel_SOURCE_DIR}/tests/TestWatchdog.cpp ${Tavrel_SOURCE_DIR}/tests/TestWatchdogPosix.cpp
        ${Tavrel_SOURCE_DIR}/tests/TestWatchdogWin32.cpp)
    tavrel_platform_sources(sources)
    add_library(tavrel_test_main OBJECT ${sources})
    target_include_directories(tavrel_test_main PUBLIC ${Tavrel_SOURCE_DIR}/tests)
    target_link_libraries(tavrel_test_main PUBLIC GTest::gtest)
  endif()
endfunction()

# What the Windows tests need of wine (tests/WineTestUtils.h), compiled once for every Windows test
# executable.
function(tavrel_test_wine)
  if(NOT TARGET tavrel_test_wine)
    add_library(tavrel_test_wine OBJECT ${Tavrel_SOURCE_DIR}/tests/WineTestUtilsWin32.cpp)
    target_include_directories(tavrel_test_wine PUBLIC ${Tavrel_SOURCE_DIR}/tests)
    target_link_libraries(tavrel_test_wine PRIVATE tavrel_base)
  endif()
endfunction()

# tavrel_drop_nested_libraries(<list variable> <folder> <library folder>): removes from the list the
# files under each subfolder of <folder> whose twin under <library folder> is a library of its own
# (has a CMakeLists.txt): RECURSE never takes in another library's sources or tests.
function(tavrel_drop_nested_libraries list_var folder library_folder)
  file(GLOB_RECURSE nested RELATIVE ${library_folder} CONFIGURE_DEPENDS ${library_folder}/*/CMakeLists.txt)
  set(files ${${list_var}})
  foreach(n IN LISTS nested)
    get_filename_component(sub ${n} DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${folder}/${sub}/")
  endforeach()
  set(${list_var} ${files} PARENT_SCOPE)
endfunction()

# tavrel_platform_sources(<list variable>): keeps the sources of this platform. A source named
# ...Posix.cpp is Linux's, ...Win32.cpp (or ...Win32Test.cpp) Windows'; the Windows ones include
# windows.h and compile outside the unity batches, where its macros meet no other source.
function(tavrel_platform_sources list_var)
  set(files ${${list_var}})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "Posix(Test)?\\.cpp$")
    set(own ${files})
    list(FILTER own INCLUDE REGEX "Win32(Test)?\\.cpp$")
    if(own)
      set_source_files_properties(${own} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  else()
    list(FILTER files EXCLUDE REGEX "Win32(Test)?\\.cpp$")
  endif()
  set(${list_var} ${files} PARENT_SCOPE)
endfunction()

# The folder of the test data as the test executables see it: under wine the Linux file system is
# drive Z:.
if(WIN32)
  # (The drive of the machine's own files, for the other files the tests name, such as fonts.)
  set(TAVREL_TEST_DRIVE "Z:")
  set(TAVREL_TEST_DATA_DIR "Z:${Tavrel_SOURCE_DIR}/tests/data")
  set(TAVREL_TEST_SOURCE_DIR "Z:${Tavrel_SOURCE_DIR}")
else()
  set(TAVREL_TEST_DRIVE "")
  set(TAVREL_TEST_DATA_DIR "${Tavrel_SOURCE_DIR}/tests/data")
  set(TAVREL_TEST_SOURCE_DIR "${Tavrel_SOURCE_DIR}")
endif()

# tavrel_library(<target> DIR <folder> [RECURSE] [COUNTS_ALLOCATIONS] [EXCLUDE <sources...>] [DEPS <libs...>]
#                [PRIVATE_DEPS <libs...>] [TEST_DEPS <libs...>] [PCH <headers...>]
#                [SERIAL_TESTS] [TEST_PCH <headers...>] [LAUNCHER <command...>] [TEST_PARTS <n>]
#                [SLOW_SUITES <suites...>])
# Builds one static library from every .cpp of <folder> (recursively when RECURSE is given; the
# sources listed in EXCLUDE, relative to the folder, stay out) and, when tests are on, the test
# executable <target>_tests from tests/<folder>. COUNTS_ALLOCATIONS links the counting allocator
# into the tests.
# PCH lists the library's heavy, stable headers (its own and those of lower layers) that most of
# its sources include: they join the precompiled header of the library. TEST_PCH does the same for
# the test executable (the library's PCH headers are not repeated there: list them again).
# A header belongs there only when it changes rarely: a change to one rebuilds the whole target.
# LAUNCHER runs the test executable (discovery too) through a command, e.g. LAUNCHER xvfb-run -a
# for tests that need an X server; when the command's program is missing the tests run bare (and
# skip what needs it). Tests with a launcher run one at a time among themselves.
# CTest runs the tests in TEST_PARTS processes (1 by default; more for an executable whose tests
# take more than some ten seconds under the sanitizers), and the tests of the suites named in
# SLOW_SUITES (seconds each) one process each, first. SERIAL_TESTS runs the entries when nothing
# else runs: for tests that time themselves or drive other processes (an X server, xdotool), which
# a loaded machine would starve.
function(tavrel_library target)
  cmake_parse_arguments(A "RECURSE;COUNTS_ALLOCATIONS;SERIAL_TESTS" "DIR;TEST_PARTS;UNITY_BATCH" "EXCLUDE;DEPS;PRIVATE_DEPS;TEST_DEPS;PCH;TEST_PCH;LAUNCHER;SLOW_SUITES" ${ARGN})
  set(root ${Tavrel_SOURCE_DIR})
  if(A_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/${A_DIR}/*.cpp)
    tavrel_drop_nested_libraries(sources ${root}/${A_DIR} ${root}/${A_DIR})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${root}/${A_DIR}/*.cpp)
  endif()
  foreach(excluded IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM sources ${root}/${A_DIR}/${excluded})
  endforeach()
  tavrel_platform_sources(sources)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(TAVREL_LIBRARY_PCH)
    tavrel_precompile(${target} ${TAVREL_STD_PCH} ${A_PCH})
  endif()
  if(NOT A_UNITY_BATCH)
    set(A_UNITY_BATCH ${TAVREL_LIBRARY_UNITY_BATCH})
  endif()
  if(TAVREL_LIBRARY_UNITY_BATCH GREATER 0 AND A_UNITY_BATCH GREATER 0)
    tavrel_unity(${target} ${A_UNITY_BATCH})
  endif()
  if(TAVREL_TESTS AND EXISTS ${root}/tests/${A_DIR})
    if(A_RECURSE)
      file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/tests/${A_DIR}/*.cpp)
      tavrel_drop_nested_libraries(tests ${root}/tests/${A_DIR} ${root}/${A_DIR})
    else()
      file(GLOB tests CONFIGURE_DEPENDS ${root}/tests/${A_DIR}/*.cpp)
    endif()
    list(REMOVE_ITEM tests ${root}/tests/game/rules/AllocationCounter.cpp)
    tavrel_platform_sources(tests)
    if(tests)
      add_executable(${target}_tests ${tests} ${root}/tests/SanitizerOptions.cpp)
      if(A_COUNTS_ALLOCATIONS)
        tavrel_allocation_counter()
        target_link_libraries(${target}_tests PRIVATE tavrel_allocation_counter)
      endif()
      target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_DEPS} GTest::gtest GTest::gmock)
      tavrel_test_main()
      target_link_libraries(${target}_tests PRIVATE tavrel_test_main)
      tavrel_test_sockets()
      target_link_libraries(${target}_tests PRIVATE tavrel_test_sockets)
      if(WIN32)
        tavrel_test_wine()
        target_link_libraries(${target}_tests PRIVATE tavrel_test_wine)
      endif()
      target_include_directories(${target}_tests PRIVATE ${root}/tests)
      target_compile_options(${target}_tests PRIVATE ${TAVREL_TEST_FLAGS})
      tavrel_checkout_paths(${target}_tests TAVREL_TEST_DATA=${TAVREL_TEST_DATA_DIR}
        TAVREL_SOURCE_DIR=${TAVREL_TEST_SOURCE_DIR})
      tavrel_precompile(${target}_tests ${TAVREL_STD_PCH} ${TAVREL_TEST_FRAMEWORK_PCH} ${A_TEST_PCH})
      if(TAVREL_UNITY)
        tavrel_unity(${target}_tests ${TAVREL_TEST_UNITY_BATCH})
      endif()
      set(launcher)
      set(lock_property)
      if(A_SERIAL_TESTS)
        set(lock_property RUN_SERIAL)
      endif()
      if(A_LAUNCHER)
        list(GET A_LAUNCHER 0 launcher_program)
        find_program(${target}_LAUNCHER_PROGRAM ${launcher_program})
        if(${target}_LAUNCHER_PROGRAM)
          list(REMOVE_AT A_LAUNCHER 0)
          set(launcher ${${target}_LAUNCHER_PROGRAM} ${A_LAUNCHER})
          set_target_properties(${target}_tests PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
          # Parallel launchers would race for the same resources (xvfb-run -a for a display number).
          list(APPEND lock_property RESOURCE_LOCK ${launcher_program})
        endif()
      endif()
      if(CMAKE_CROSSCOMPILING_EMULATOR)
        # Built for Windows: the tests (and their listing) run under wine, inside the launcher if any.
        list(APPEND launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
      endif()
      file(RELATIVE_PATH prefix ${root} ${root}/${A_DIR})
      tavrel_add_test_suites(${target}_tests PREFIX ${prefix} PARTS ${A_TEST_PARTS} LAUNCHER ${launcher}
        SPLIT ${A_SLOW_SUITES}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        ENVIRONMENT ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ${lock_property})
    endif()
  endif()
endfunction()

# tavrel_precompile(<target> <headers...>): the target's precompiled header, when they are on.
# A header is named <system> or by its path from the source root.
function(tavrel_precompile target)
  if(TAVREL_PCH AND ARGN)
    set(headers)
    foreach(h IN LISTS ARGN)
      if(h MATCHES "^<")
        list(APPEND headers ${h})
      else()
        list(APPEND headers ${Tavrel_SOURCE_DIR}/${h})
      endif()
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# tavrel_unity(<target> <batch size>): compiles the target's sources in batches. A source that
# cannot share a translation unit with others sets SKIP_UNITY_BUILD_INCLUSION; file-local names
# (anonymous namespaces, static functions) must be unique across the sources of a target.
# The batches are written here, not by CMake's UNITY_BUILD (whose batches include their sources by
# absolute path, so that no two checkouts share a compile in the compiler cache): each batch
# includes its sources by their path from the batch's folder. They are written at the end of the
# folder's CMakeLists.txt, when the sources and their properties set after the library are known;
# generated sources and those added by generator expressions compile alone.
function(tavrel_unity target batch)
  # A batch includes its sources, so GCC takes each for a header and warns about every class of an
  # anonymous namespace that a test fixture or a local helper derives from: in a source file that
  # is the intended use, not a fault.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  # A deferred call's arguments are read when it runs: the values go in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tavrel_write_unity_batches [[${target}]] [[${batch}]])")
endfunction()

function(tavrel_write_unity_batches target batch)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(unity_dir ${binary_dir}/unity)
  set(alone)
  set(batches)
  set(members)
  foreach(s IN LISTS sources)
    if(s MATCHES "^\\$<")
      list(APPEND alone ${s})
      continue()
    endif()
    get_source_file_property(skip ${s} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${s} GENERATED)
    if(NOT s MATCHES "\\.(cpp|cc|cxx)$" OR skip OR generated)
      list(APPEND alone ${s})
      continue()
    endif()
    if(IS_ABSOLUTE "${s}")
      list(APPEND members ${s})
    else()
      list(APPEND members ${source_dir}/${s})
    endif()
    list(LENGTH members n)
    if(n GREATER_EQUAL batch)
      tavrel_write_unity_batch()
    endif()
  endforeach()
  tavrel_write_unity_batch()
  set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${batches})
endfunction()

# The batch of the sources in "members" (a single source compiles alone).
macro(tavrel_write_unity_batch)
  list(LENGTH members n)
  if(n EQUAL 1)
    list(APPEND alone ${members})
  elseif(n GREATER 1)
    list(LENGTH batches index)
    set(text "// The unity batch ${index} of ${target}, written by cmake/Tavrel.cmake.\n")
    foreach(m IN LISTS members)
      file(RELATIVE_PATH rel ${unity_dir} ${m})
      string(APPEND text "#include \"${rel}\"\n")
    endforeach()
    # Written only when changed: a new configure rebuilds nothing that is still the same.
    file(CONFIGURE OUTPUT ${unity_dir}/${target}_${index}.cpp CONTENT "${text}" @ONLY)
    list(APPEND batches ${unity_dir}/${target}_${index}.cpp)
  endif()
  set(members)
endmacro()

# tavrel_checkout_paths(<target> <NAME>=<path>...): folders and files of this checkout and its
# build that a target's sources name. Each NAME is a macro naming a char array (not a string
# literal: write std::string(NAME) + "/sub"). The paths are compiled into one source of the build
# that every such target links, and the header that declares them is included first by each of
# the target's sources: no other object holds the checkout's folder, so the compiler cache serves
# them to every checkout. A path may hold generator expressions ($<TARGET_FILE:...>).
function(tavrel_checkout_paths target)
  set(out ${Tavrel_BINARY_DIR}/checkout-paths)
  if(NOT TARGET tavrel_checkout_paths)
    add_library(tavrel_checkout_paths OBJECT ${out}/TavrelCheckoutPaths.cpp)
    set(p tavrel_checkout_paths)
    file(GENERATE OUTPUT ${out}/TavrelCheckoutPaths.h CONTENT "\
// The paths of the checkout and its build, written by cmake/Tavrel.cmake (tavrel_checkout_paths).
#pragma once
extern const char tavrel_path_$<JOIN:$<TARGET_PROPERTY:${p},TAVREL_PATH_NAMES>,[];\nextern const char tavrel_path_>[];
#define $<JOIN:$<TARGET_PROPERTY:${p},TAVREL_PATH_MACROS>,\n#define >
")
    file(GENERATE OUTPUT ${out}/TavrelCheckoutPaths.cpp CONTENT "\
#include \"TavrelCheckoutPaths.h\"
const char $<JOIN:$<TARGET_GENEX_EVAL:${p},$<TARGET_PROPERTY:${p},TAVREL_PATH_DEFINITIONS>>,;\nconst char >;
")
  endif()
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} name)
    math(EXPR eq "${eq} + 1")
    string(SUBSTRING "${entry}" ${eq} -1 value)
    get_target_property(known tavrel_checkout_paths TAVREL_PATH_${name})
    if(NOT known)
      set_target_properties(tavrel_checkout_paths PROPERTIES TAVREL_PATH_${name} "${value}")
      set_property(TARGET tavrel_checkout_paths APPEND PROPERTY TAVREL_PATH_NAMES ${name})
      set_property(TARGET tavrel_checkout_paths APPEND PROPERTY TAVREL_PATH_MACROS "${name} tavrel_path_${name}")
      set_property(TARGET tavrel_checkout_paths APPEND PROPERTY TAVREL_PATH_DEFINITIONS
        "tavrel_path_${name}[] = \"${value}\"")
    elseif(NOT known STREQUAL value)
      message(FATAL_ERROR "tavrel_checkout_paths: ${name} is ${known}, not ${value}")
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE tavrel_checkout_paths)
  target_compile_options(${target} PRIVATE -include ${out}/TavrelCheckoutPaths.h)
endfunction()

# tavrel_benchmark(<name> <sources...> LIBS <libs...>)
# With TAVREL_BENCH_LINK off (the sanitizer build of tools/test) the benchmark's sources only
# compile, into an object library of its name: a change that breaks one fails the build, without
# the links (some 150 MB an executable with the sanitizers).
option(TAVREL_BENCH_LINK "Link the benchmarks (off: only compile their sources)" ON)
function(tavrel_benchmark name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  if(NOT TAVREL_BENCH_LINK)
    add_library(${name} OBJECT ${A_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${Tavrel_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()
