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

#include <cstdint>

constexpr uint32_t wm_magic = 0xF10040BBu;
constexpr int wm_depth = 1;
