# The 32-bit Windows program, the shipping target, whose tests run under
# 32-bit Wine (Debian's wine32:i386) where the kernel runs 32-bit code.
set(PBM2WM_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Every Windows that runs this program has SSE2, which the plain PBM
# packer uses.
set(CMAKE_CXX_FLAGS_INIT -msse2)
