# The 64-bit Windows program, on which the tests run under Wine, quietly.
# The Makefile names the Wine loader (PBM2WM_WINE; Debian's is not on PATH);
# without it, "wine" on PATH.
set(PBM2WM_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
if(NOT PBM2WM_WINE)
  set(PBM2WM_WINE wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${PBM2WM_WINE})
