# CMake toolchain for 64-bit Windows programs built with Debian's MinGW-w64 cross compilers.
# The posix thread model is used: Qt and the C++ standard library's threads need it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GAVELO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GAVELO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GAVELO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GAVELO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${GAVELO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${GAVELO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and from the prefixes the Windows build
# installs its cross-built libraries into (GAVELO_WINDOWS_PREFIX, a list); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${GAVELO_MINGW_TRIPLET} ${GAVELO_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GAVELO_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
