# The 32-bit Windows program, the shipping target. No emulator: this
# machine's kernel does not run 32-bit code, so it is built and its header
# checked, not run.
set(PBM2WM_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Every Windows that runs this program has SSE2, which the plain PBM
# packer uses.
set(CMAKE_CXX_FLAGS_INIT -msse2)
