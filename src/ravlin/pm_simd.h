// Whether this build uses SIMD: SSE2 where the compiler targets it (every
// x86-64 build; 32-bit builds with -msse2), NEON (Advanced SIMD) on 64-bit
// little-endian Arm, where every processor has it; neither when configured with
// PBM2WM_SIMD=OFF. Every use sits beside a portable path that does the same
// work, and the tests run both.
#pragma once

#if defined(PBM2WM_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define PBM2WM_HAVE_SSE2 1
#include <emmintrin.h>
#elif defined(PBM2WM_SIMD) && defined(__aarch64__) && defined(__ORDER_LITTLE_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PBM2WM_HAVE_NEON 1
#include <arm_neon.h>
#endif
