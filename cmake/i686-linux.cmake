# 32-bit x86 Linux, run natively where the kernel runs 32-bit code, and
# otherwise under qemu-i386-static: int, long, pointers and size_t are 32
# bits, as in the 32-bit Windows program, so the whole suite runs at the
# shipping sizes.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PBM2WM_CROSS_TRIPLET i686-linux-gnu)
set(PBM2WM_CROSS_QEMU i386)
# Every x86 processor that runs the 32-bit Windows program has SSE2, which
# the plain PBM packer uses.
set(CMAKE_CXX_FLAGS_INIT -msse2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
