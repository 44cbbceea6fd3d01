# 32-bit x86 Linux, built with Debian's cross compiler and run under
# qemu-i386-static: int, long, pointers and size_t are 32 bits, as in the
# 32-bit Windows program, so the whole suite runs at the shipping sizes.
# Linked statically, the programs need nothing from a 32-bit system.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)
# Every x86 processor that runs the 32-bit Windows program has SSE2, which
# the plain PBM packer uses.
set(CMAKE_CXX_FLAGS_INIT -msse2)
