# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# which std::thread needs). Programs run under wine through ctest.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DDAREVUZE_PREFIXO_WIN=<deps> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_alvo x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_alvo}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_alvo}-g++-posix)
set(CMAKE_RC_COMPILER ${_alvo}-windres)

# Where the cross-built dependencies live (GoogleTest, libcurl, the JSON and
# HTTP headers). Passed on to try_compile projects as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAREVUZE_PREFIXO_WIN)
if(NOT DAREVUZE_PREFIXO_WIN AND DEFINED ENV{DAREVUZE_PREFIXO_WIN})
  set(DAREVUZE_PREFIXO_WIN $ENV{DAREVUZE_PREFIXO_WIN})
endif()

# Only the MinGW sysroot and that prefix: the host's /usr/include must never
# reach a Windows compile.
set(CMAKE_FIND_ROOT_PATH /usr/${_alvo} ${DAREVUZE_PREFIXO_WIN})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(DAREVUZE_PREFIXO_WIN)
  set(ENV{PKG_CONFIG_LIBDIR} ${DAREVUZE_PREFIXO_WIN}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Self-contained programs: no libstdc++, libgcc or winpthread DLL to copy.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows 10, the pilots' platform, for every compile.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")

# ctest runs every Windows program through wine; 64-bit wine only.
find_program(DAREVUZE_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(DAREVUZE_WINE NAMES wine64 wine)
if(DAREVUZE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DAREVUZE_WINE})
endif()
