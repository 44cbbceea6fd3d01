# A Linux build for another processor, with Debian's cross compiler
# (PBM2WM_CROSS_TRIPLET-g++), linked statically so that it needs nothing
# from that processor's system, and run under qemu user emulation
# (qemu-PBM2WM_CROSS_QEMU-static). The toolchain file of each processor
# names the two, then includes this one. PBM2WM_CROSS_NATIVE=ON runs the
# programs and tests directly instead, where this machine's kernel runs
# them (32-bit x86 on most x86-64 kernels); the Makefile decides it anew
# at each run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${PBM2WM_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PBM2WM_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${PBM2WM_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
if(PBM2WM_CROSS_NATIVE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${PBM2WM_CROSS_QEMU}-static)
endif()
