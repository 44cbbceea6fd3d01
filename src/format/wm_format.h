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
// each row starts on a new byte. Nothing follows the last row.
//
// The facts alone, below everything that names, writes or reads the format.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t wm_magic = 0xF10040BBu;
constexpr int wm_depth = 1;
constexpr size_t wm_header_bytes = 14;

// Bytes a row of width pixels takes (width at least 0).
constexpr size_t wm_row_bytes(uint32_t width) { return (static_cast<size_t>(width) + 7) / 8; }
