// PBM has 1 for black, the bitmap 1 for white: every raster crosses over
// inverted. The writer and the reverse filter share these.
#pragma once

#include "pm_simd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// to = ~from, count bytes (to may be from). On x86 the inversion is
// SSE2's, four vectors a turn: on x86-64 always (every processor has it), on 32-bit x86 where the processor
// has it (chosen at start, pm_simd.h). Elsewhere the compiler widens the
// byte loop to the SIMD it targets; a 32-bit x86 build targets none (it
// runs on any x86 processor), and there the portable loop goes a word at a
// time instead.
inline void wm_invert_bytes_portable(unsigned char* to, const unsigned char* from, size_t count) {
    size_t i = 0;
#if defined(__i386__) && !defined(__SSE2__)
    for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
        uint64_t word;
        memcpy(&word, from + i, sizeof word);
        word = ~word;
        memcpy(to + i, &word, sizeof word);
    }
#endif
    for (; i < count; ++i) to[i] = static_cast<unsigned char>(~from[i]);
}

#if defined(PBM2WM_HAVE_SSE2) || defined(PBM2WM_SSE2_CHOSEN_AT_START)
// Four vectors a turn: the loop's own instructions are then a fifth of the
// work, not half, whatever the compiler would make of the byte loop where
// it is inlined.
PBM2WM_SIMD_FUNCTION inline void wm_invert_bytes_sse2(unsigned char* to, const unsigned char* from, size_t count) {
    const __m128i ones = _mm_set1_epi8(-1);
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        for (size_t k = i; k < i + 64; k += 16) {
            __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_xor_si128(bits, ones));
        }
    }
    for (; i + 16 <= count; i += 16) {
        __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_xor_si128(bits, ones));
    }
    for (; i < count; ++i) to[i] = static_cast<unsigned char>(~from[i]);
}
#endif

inline void wm_invert_bytes(unsigned char* to, const unsigned char* from, size_t count) {
#if defined(PBM2WM_HAVE_SSE2)
    wm_invert_bytes_sse2(to, from, count);
    return;
#elif defined(PBM2WM_SSE2_CHOSEN_AT_START)
    if (pm_sse2_chosen()) {
        wm_invert_bytes_sse2(to, from, count);
        return;
    }
#endif
    wm_invert_bytes_portable(to, from, count);
}
