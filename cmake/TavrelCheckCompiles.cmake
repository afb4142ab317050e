# Checks that the build's compiles serve every checkout from the compiler cache: no definition on a
# compile line names the checkout's or the build's folder (ccache maps the paths of files and
# include folders, never a macro's value), and neither do the unity batches and the sources that
# the build writes, except the one that holds the paths for the tests (TavrelCheckoutPaths.cpp).
# The benchmarks name the checkout in their definitions (their few compiles miss the cache in
# another checkout).
# cmake -DROOT=<checkout> -DBUILD=<build folder> -P TavrelCheckCompiles.cmake
file(READ ${BUILD}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
set(faults)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  if(file MATCHES "^${ROOT}/bench/")
    continue()
  endif()
  string(REGEX MATCHALL "-D[^ ]+" definitions "${command}")
  foreach(d IN LISTS definitions)
    string(FIND "${d}" "${ROOT}" at_root)
    string(FIND "${d}" "${BUILD}" at_build)
    if(at_root GREATER_EQUAL 0 OR at_build GREATER_EQUAL 0)
      list(APPEND faults "${file}: ${d}")
    endif()
  endforeach()
  string(FIND "${file}" "${BUILD}/" in_build)
  if(in_build EQUAL 0 AND NOT file MATCHES "/TavrelCheckoutPaths\\.cpp$" AND EXISTS "${file}")
    file(STRINGS "${file}" named REGEX "${ROOT}|${BUILD}" LIMIT_COUNT 1)
    if(named)
      list(APPEND faults "${file} names the checkout: ${named}")
    endif()
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Compiles that no other checkout can take from the compiler cache:\n  ${text}")
endif()
message(STATUS "${count} compiles name no folder of the checkout")
