# Cross-compiling for Windows with Debian's MinGW-w64, in its POSIX thread
# model (GoogleTest needs std::mutex). The including toolchain file sets
# PBM2WM_MINGW_ARCH to i686 or x86_64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${PBM2WM_MINGW_ARCH})
set(CMAKE_C_COMPILER ${PBM2WM_MINGW_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${PBM2WM_MINGW_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${PBM2WM_MINGW_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PBM2WM_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The tests run under Wine, quietly. The Makefile names the loader of the
# including file's size (PBM2WM_WINE; Debian's are not on PATH); without
# it, "wine" on PATH.
if(NOT PBM2WM_WINE)
  set(PBM2WM_WINE wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${PBM2WM_WINE})
