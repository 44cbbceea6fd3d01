// The CMU window manager bitmap, as this project writes and reads it.
//
//   offset  size  field   content (integers big-endian)
//   0       4     magic   F1 00 40 BB
//   4       4     width   pixels per row, signed 32-bit
//   8       4     height  rows, signed 32-bit
//   12      2     depth   1
//   14      ...   raster  height rows of (width + 7) / 8 bytes, top row first
//
// In the raster each pixel is one bit, the first of a byte in bit 7; 1 is
// white and 0 black. A row is filled up to its last byte with white, and
// each row starts on a new byte (the row layout is pm_packed_row's). Nothing
// follows the last row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t wm_magic = 0xF10040BBu;
constexpr int wm_depth = 1;

// PBM has 1 for black, the bitmap 1 for white: to = ~from, count bytes (to
// may be from). The compiler widens the byte loop to SIMD where it targets
// some; a 32-bit x86 build targets none (it runs on any x86 processor), and
// there the loop goes a word at a time instead.
inline void wm_invert_bytes(unsigned char* to, const unsigned char* from, size_t count) {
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
