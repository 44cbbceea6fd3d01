# The 32-bit Windows program, the shipping target. No emulator: this
# machine's kernel does not run 32-bit code, so it is built and its header
# checked, not run.
set(PBM2WM_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
