# The 32-bit Windows program, the shipping target, whose tests run under
# 32-bit Wine (Debian's wine32:i386) where the kernel runs 32-bit code.
set(PBM2WM_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# No -msse2: the programs run on any x86 processor; the plain PBM packer's
# SSE2 classifier is compiled for SSE2 alone and chosen at start where the
# processor has it (src/ravlin/pm_simd.h).
