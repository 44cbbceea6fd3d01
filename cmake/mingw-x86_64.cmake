# The 64-bit Windows program, on which the tests run under Wine, quietly;
# Debian's Wine loader is not on PATH.
set(PBM2WM_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all /usr/lib/wine/wine64)
