# 32-bit x86 Linux, run natively where the kernel runs 32-bit code, and
# otherwise under qemu-i386-static: int, long, pointers and size_t are 32
# bits, as in the 32-bit Windows program, so the whole suite runs at the
# shipping sizes.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PBM2WM_CROSS_TRIPLET i686-linux-gnu)
set(PBM2WM_CROSS_QEMU i386)
# No -msse2: the programs run on any x86 processor; the plain PBM packer's
# SSE2 classifier is compiled for SSE2 alone and chosen at start where the
# processor has it (src/ravlin/pm_simd.h).
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
