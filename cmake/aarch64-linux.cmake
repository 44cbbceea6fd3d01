# 64-bit Arm Linux, run under qemu-aarch64-static: little-endian, the NEON
# classifier (pm_simd.h), and a plain char that is unsigned.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PBM2WM_CROSS_TRIPLET aarch64-linux-gnu)
set(PBM2WM_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
