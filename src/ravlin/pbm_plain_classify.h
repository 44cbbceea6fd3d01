// Classifying 16 characters of a plain PBM raster at once, for the plain
// packer (pbm_plain_pack.cpp): which are digits ("0" or "1": the byte with
// its low bit cleared is "0"), their values (the low bit, gathered with the
// first character in bit 15, as a packed row holds pixels), which are
// whitespace (pbm_is_whitespace), and whether 32 characters are 16
// digit-whitespace pairs. The classifiers give the same masks through one
// interface: SSE2 or NEON where the build has it (simd_classifier), and
// 64-bit words everywhere; the tests hold each to the library's
// definitions, byte by byte.
#pragma once

#include "pm_simd.h"

#include <cstdint>
#include <cstring>

namespace pbm_plain {

struct digit_masks {
    unsigned digits;  // bit i: character i is "0" or "1"
    unsigned values;  // bit 15 - i: character i's low bit (its pixel, for a digit)
};

// One load where the compiler knows the byte order: built of bytes, the
// load is merged into one only where the loop around it leaves the
// compiler room to see it (the pairs, inlined into a large caller, came out
// as eight byte loads).
inline uint64_t load_little_endian(const unsigned char* bytes) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__)
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
#else
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
    return word;
#endif
}

constexpr uint64_t every_byte(unsigned char value) { return 0x0101010101010101ull * value; }

// 0x80 in exactly the bytes of word that are 0.
inline uint64_t zero_bytes(uint64_t word) {
    constexpr uint64_t low7 = every_byte(0x7F);
    return ~(((word & low7) + low7) | word) & every_byte(0x80);
}

// The low bit of each byte gathered into 8 bits: byte i into bit i, or, the
// first byte first, into bit 7 - i.
inline unsigned gather_low_bits(uint64_t ones) { return static_cast<unsigned>((ones * 0x0102040810204080ull) >> 56); }
inline unsigned gather_low_bits_first_high(uint64_t ones) {
    return static_cast<unsigned>((ones * 0x8040201008040201ull) >> 56);
}

struct portable_classifier {
    static digit_masks digits(const unsigned char* characters) {
        uint64_t low = load_little_endian(characters);
        uint64_t high = load_little_endian(characters + 8);
        // 0 in the bytes that are digits.
        uint64_t low_off = (low & every_byte(0xFE)) ^ every_byte('0');
        uint64_t high_off = (high & every_byte(0xFE)) ^ every_byte('0');
        unsigned values =
            gather_low_bits_first_high(low & every_byte(1)) << 8 | gather_low_bits_first_high(high & every_byte(1));
        // A window of digits alone, the common one, needs no gathering.
        if ((low_off | high_off) == 0) return {0xFFFF, values};
        auto digit_bits = [](uint64_t off) { return gather_low_bits(zero_bytes(off) >> 7); };
        return {digit_bits(low_off) | digit_bits(high_off) << 8, values};
    }

    // Bit i: byte i of word is whitespace (blank, or tab to CR: 9 to 13).
    static unsigned whitespace_bits(uint64_t word) {
        uint64_t low7 = word & every_byte(0x7F);
        uint64_t controls = (low7 + every_byte(0x80 - 9)) & ~(low7 + every_byte(0x80 - 14)) & ~word & every_byte(0x80);
        return gather_low_bits((zero_bytes(word ^ every_byte(' ')) | controls) >> 7);
    }

    // Bit i: character i is whitespace.
    static unsigned whitespace(const unsigned char* characters) {
        return whitespace_bits(load_little_endian(characters)) | whitespace_bits(load_little_endian(characters + 8)) << 8;
    }

    static bool pairs(const unsigned char* characters, unsigned* values);
};

// Whether 32 characters are 16 pairs of a digit and whitespace, and if so
// the digits' values, the first in bit 15: the layout "0 1 1 0 ..." that
// many producers write, taken 16 pixels at a time.
inline bool portable_classifier::pairs(const unsigned char* characters, unsigned* values) {
    constexpr uint64_t lane_tops = 0x8000800080008000ull;
    unsigned gathered = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t word = load_little_endian(characters + 8 * i);
        // Digits and blanks, the common pairs, at once; others in full.
        if ((word & 0xFFFEFFFEFFFEFFFEull) != 0x2030203020302030ull) {
            if ((word & 0x00FE00FE00FE00FEull) != 0x0030003000300030ull) return false;
            // The odd bytes, one to each 16-bit lane, with room above: each
            // must be a blank (0 once 0x20 is taken away) or tab to CR (9 to 13).
            uint64_t odd = (word >> 8) & 0x00FF00FF00FF00FFull;
            uint64_t blank = ~((odd ^ 0x0020002000200020ull) + 0x7FFF7FFF7FFF7FFFull) & lane_tops;
            uint64_t control = (odd + (0x8000800080008000ull - 0x0009000900090009ull)) &
                               ~(odd + (0x8000800080008000ull - 0x000E000E000E000Eull)) & lane_tops;
            if ((blank | control) != lane_tops) return false;
        }
        // The low bits of bytes 0, 2, 4, 6 into bits 63, 62, 61, 60.
        auto four = static_cast<unsigned>(((word & 0x0001000100010001ull) * 0x8000400020001000ull) >> 60);
        gathered |= four << (12 - 4 * i);
    }
    *values = gathered;
    return true;
}

#if defined(PBM2WM_HAVE_SSE2) || defined(PBM2WM_SSE2_CHOSEN_AT_START)
// Its functions are compiled for SSE2 alone where the build targets no SSE2
// (PBM2WM_SIMD_FUNCTION), and called only from functions marked so.
struct sse2_classifier {
    PBM2WM_SIMD_FUNCTION static unsigned digit_bits(__m128i bytes) {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8('0'))));
    }

    // The low bits, the first byte's in bit 15: the bytes in reverse order,
    // so that movemask puts the first in bit 15, each shifted left by 7, so
    // that its low bit is its top bit.
    PBM2WM_SIMD_FUNCTION static unsigned value_bits(__m128i bytes) {
        __m128i reversed = _mm_shuffle_epi32(bytes, 0x1B);
        reversed = _mm_shufflehi_epi16(_mm_shufflelo_epi16(reversed, 0xB1), 0xB1);
        reversed = _mm_or_si128(_mm_slli_epi16(reversed, 8), _mm_srli_epi16(reversed, 8));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi64(reversed, 7)));
    }

    PBM2WM_SIMD_FUNCTION static unsigned whitespace_bits(__m128i bytes) {
        // Tab to CR are 9 to 13: less 9, at most 4 (unsigned, saturating).
        __m128i controls =
            _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(9)), _mm_set1_epi8(4)), _mm_setzero_si128());
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), controls)));
    }

    PBM2WM_SIMD_FUNCTION static __m128i load(const unsigned char* characters) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
    }

    PBM2WM_SIMD_FUNCTION static digit_masks digits(const unsigned char* characters) {
        __m128i bytes = load(characters);
        return {digit_bits(bytes), value_bits(bytes)};
    }

    PBM2WM_SIMD_FUNCTION static unsigned whitespace(const unsigned char* characters) { return whitespace_bits(load(characters)); }

    // The even characters of 32 packed into 16, and the odd ones.
    PBM2WM_SIMD_FUNCTION static bool pairs(const unsigned char* characters, unsigned* values) {
        __m128i first = load(characters);
        __m128i second = load(characters + 16);
        __m128i low_bytes = _mm_set1_epi16(0x00FF);
        __m128i even = _mm_packus_epi16(_mm_and_si128(first, low_bytes), _mm_and_si128(second, low_bytes));
        __m128i odd = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
        if ((digit_bits(even) & whitespace_bits(odd)) != 0xFFFF) return false;
        *values = value_bits(even);
        return true;
    }
};
using simd_classifier = sse2_classifier;
#define PBM2WM_HAVE_SIMD_CLASSIFIER 1
#endif

#if defined(PBM2WM_HAVE_NEON)
struct neon_classifier {
    // NEON has no movemask: a byte's flag (0xFF or 0) is kept as the bit of
    // its place, and the two halves are added up into bytes, byte i into
    // bit i. Where only "all" matters, the smallest flag tells.
    static unsigned gather(uint8x16_t flags) {
        static constexpr uint8_t places[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        uint8x16_t bits = vandq_u8(flags, vld1q_u8(places));
        return static_cast<unsigned>(vaddv_u8(vget_low_u8(bits))) |
               static_cast<unsigned>(vaddv_u8(vget_high_u8(bits))) << 8;
    }
    static bool all(uint8x16_t flags) { return vminvq_u8(flags) == 0xFF; }

    static uint8x16_t digit_flags(uint8x16_t bytes) {
        return vceqq_u8(vandq_u8(bytes, vdupq_n_u8(0xFE)), vdupq_n_u8('0'));
    }

    // The low bits, the first byte's in bit 15: the two halves as words
    // (little-endian lanes), gathered as the portable classifier does.
    static unsigned value_bits(uint8x16_t bytes) {
        static constexpr uint8_t places[16] = {128, 64, 32, 16, 8, 4, 2, 1, 128, 64, 32, 16, 8, 4, 2, 1};
        uint8x16_t bits = vandq_u8(vtstq_u8(bytes, vdupq_n_u8(1)), vld1q_u8(places));
        return static_cast<unsigned>(vaddv_u8(vget_low_u8(bits))) << 8 | static_cast<unsigned>(vaddv_u8(vget_high_u8(bits)));
    }

    static uint8x16_t whitespace_flags(uint8x16_t bytes) {
        // Tab to CR are 9 to 13: less 9, at most 4 (unsigned).
        return vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(' ')), vcleq_u8(vsubq_u8(bytes, vdupq_n_u8(9)), vdupq_n_u8(4)));
    }

    static digit_masks digits(const unsigned char* characters) {
        uint8x16_t bytes = vld1q_u8(characters);
        uint8x16_t flags = digit_flags(bytes);
        return {all(flags) ? 0xFFFFu : gather(flags), value_bits(bytes)};
    }

    static unsigned whitespace(const unsigned char* characters) { return gather(whitespace_flags(vld1q_u8(characters))); }

    // The even characters of 32 and the odd ones, as one load parts them.
    static bool pairs(const unsigned char* characters, unsigned* values) {
        uint8x16x2_t parted = vld2q_u8(characters);
        if (!all(vandq_u8(digit_flags(parted.val[0]), whitespace_flags(parted.val[1])))) return false;
        *values = value_bits(parted.val[0]);
        return true;
    }
};
using simd_classifier = neon_classifier;
#define PBM2WM_HAVE_SIMD_CLASSIFIER 1
#endif

inline int count_trailing_zeros(unsigned value) {  // value != 0
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(value);
#else
    int count = 0;
    for (; (value & 1) == 0; value >>= 1) ++count;
    return count;
#endif
}

// The values of the even characters (the digits of digit-whitespace
// pairs), the first in bit 7.
inline unsigned pair_values(unsigned values) {
    unsigned v = (values >> 1) & 0x5555;
    v = (v | v >> 1) & 0x3333;
    v = (v | v >> 2) & 0x0F0F;
    return (v | v >> 4) & 0x00FF;
}

// How many digit-whitespace pairs start the window.
inline unsigned leading_pairs(unsigned digits, unsigned whitespace) {
    unsigned pair_starts = digits & (whitespace >> 1) & 0x5555u;
    return static_cast<unsigned>(count_trailing_zeros(~(pair_starts | 0xAAAAu))) / 2;
}

}  // namespace pbm_plain
