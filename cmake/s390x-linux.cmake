# 64-bit IBM Z Linux, run under qemu-s390x-static: big-endian, so the
# byte-order code takes its portable branch, and no SSE2, so the plain
# packer and the fill loop take their portable paths.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PBM2WM_CROSS_TRIPLET s390x-linux-gnu)
set(PBM2WM_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
