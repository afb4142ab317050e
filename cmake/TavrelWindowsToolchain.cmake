# Cross build of the Windows program with Debian's mingw-w64 (64-bit, the posix thread model: the
# win32 one has no std::thread or std::mutex). The libraries come from one prefix that
# tools/windows-libraries fills: TAVREL_WINDOWS_PREFIX (a cache variable, else the environment
# variable of that name). Test executables run under wine through tools/wine-run.
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/TavrelWindowsToolchain.cmake \
#     -DTAVREL_WINDOWS_PREFIX=<prefix>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVREL_MINGW_TRIPLET}-windres)

if(NOT TAVREL_WINDOWS_PREFIX AND DEFINED ENV{TAVREL_WINDOWS_PREFIX})
  set(TAVREL_WINDOWS_PREFIX $ENV{TAVREL_WINDOWS_PREFIX})
endif()
if(NOT TAVREL_WINDOWS_PREFIX)
  message(FATAL_ERROR "TAVREL_WINDOWS_PREFIX is not set: run tools/windows-libraries and pass the prefix it prints")
endif()
set(TAVREL_WINDOWS_PREFIX ${TAVREL_WINDOWS_PREFIX} CACHE PATH "The prefix of the cross-built libraries")
# The toolchain file is read again by try_compile projects: they get the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVREL_WINDOWS_PREFIX)

set(TAVREL_MINGW_SYSROOT /usr/${TAVREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${TAVREL_MINGW_SYSROOT} ${TAVREL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the prefix's modules, never the machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${TAVREL_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test executables and the build-time tools built for Windows run under wine. The launcher finds
# the DLLs of the prefix, of the GCC runtime and of the sysroot.
get_filename_component(TAVREL_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVREL_WINE_RUN})
