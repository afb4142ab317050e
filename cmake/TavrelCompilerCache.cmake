# The compiler cache, shared by every checkout of the same sources: every build (native or cross)
# compiles through ccache when it is installed, with the checkout's root as ccache's base folder,
# so that the paths on a compile line are relative and two checkouts (a working copy and a CI
# clone, in two folders) give the same compile lines for the same build folder (e.g. build/test).
# The source and build folders are mapped out of debug information and __FILE__, the unity
# batches include their sources by relative path (tavrel_unity), and the paths of the checkout that
# the tests read are compiled in one source of their own (tavrel_checkout_paths): no other object
# names the folder it was compiled in.
#
# Included right after project(), before any target: a toolchain file or the command line may set
# its own launcher (CMAKE_CXX_COMPILER_LAUNCHER), which is kept. TAVREL_CCACHE=OFF compiles bare.

option(TAVREL_CCACHE "Compile through ccache when it is installed" ON)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND TAVREL_CCACHE)
  # ccache takes its base folder from the environment (this ccache has no options on its command
  # line): cmake -E env sets it for the one compile.
  set(tavrel_ccache_env CCACHE_BASEDIR=${Tavrel_SOURCE_DIR})
  # Precompiled headers (off by default, see cmake/Tavrel.cmake) are taken only with these: the
  # header is made just before the sources that include it, and its macros are not in the hash.
  if(TAVREL_PCH OR TAVREL_LIBRARY_PCH)
    list(APPEND tavrel_ccache_env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
  endif()
  set(tavrel_ccache_launcher ${CMAKE_COMMAND} -E env ${tavrel_ccache_env} ${CCACHE_PROGRAM})
  foreach(lang C CXX)
    if(NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${tavrel_ccache_launcher})
    endif()
  endforeach()
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Debug information, __FILE__ and the assertions' messages name the sources from the checkout's
  # root ("./base/..."); a build folder outside the checkout is named "build".
  file(RELATIVE_PATH tavrel_build_from_root ${Tavrel_SOURCE_DIR} ${Tavrel_BINARY_DIR})
  if(tavrel_build_from_root MATCHES "^\\.\\.")
    add_compile_options(-ffile-prefix-map=${Tavrel_BINARY_DIR}=build)
  endif()
  add_compile_options(-ffile-prefix-map=${Tavrel_SOURCE_DIR}=.)
endif()
