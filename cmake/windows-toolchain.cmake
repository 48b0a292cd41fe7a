# Cross-builds for 64-bit Windows with Debian's MinGW-w64 GCC (posix threads).
# Programs built with it run under Wine, so JUCE's helper steps and the tests
# run on the build machine. scripts/build-windows.sh passes the prefix of the
# cross-built libraries as CORVANE_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_corvane_triplet x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_corvane_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_corvane_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_corvane_triplet}-windres)

# Pass the prefix through to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${_corvane_triplet} ${CORVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the target's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${CORVANE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${_corvane_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# JUCE's larger module sources exceed COFF's section limit.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
# The runtime (libgcc, libstdc++, winpthread) and our libraries are linked in,
# so the bundle and the tests depend on Windows' own DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(CORVANE_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_WINE})
