# The 64-bit Windows program, on which the tests run under 64-bit Wine
# (Debian's wine64).
set(PBM2WM_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
