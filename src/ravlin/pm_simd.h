// Whether this build uses SIMD: SSE2 where the compiler targets it (every
// x86-64 build), NEON (Advanced SIMD) on 64-bit little-endian Arm, where
// every processor has it; neither when configured with PBM2WM_SIMD=OFF.
// 32-bit x86 builds target no SSE2, so that they run on any x86 processor
// (a Pentium III or an Athlon XP has none): there the plain reader's SSE2
// classifier and the bitmap inversions alone are compiled for SSE2, in the
// functions marked PBM2WM_SIMD_FUNCTION, and chosen at start where the
// processor has it (PBM2WM_SSE2_CHOSEN_AT_START), one choice for the whole
// process (pm_sse2_chosen). Every use sits beside a portable path that does
// the same work, and the tests run both.
#pragma once

#if defined(PBM2WM_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define PBM2WM_HAVE_SSE2 1
#include <emmintrin.h>
#elif defined(PBM2WM_SIMD) && defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define PBM2WM_SSE2_CHOSEN_AT_START 1
#include <emmintrin.h>
#elif defined(PBM2WM_SIMD) && defined(__aarch64__) && defined(__ORDER_LITTLE_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PBM2WM_HAVE_NEON 1
#include <arm_neon.h>
#endif

#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
#define PBM2WM_SIMD_FUNCTION __attribute__((target("sse2")))
#else
#define PBM2WM_SIMD_FUNCTION
#endif

#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
// Whether the functions compiled for SSE2 run: the processor has SSE2 (read
// once at start) and the portable paths have not been chosen instead
// (pbm_plain_use_simd, which sets it).
bool pm_sse2_chosen();
#endif
