// The CMU window manager bitmap, as this program writes it.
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
// The writer knows nothing of rows: its caller hands it every pixel, and the
// white fill pixels that complete each row's last byte. A completed byte is
// held back until the next pixel arrives; wm_finish_raster writes the last.
#pragma once

#include <cstdint>
#include <cstdio>

// The 14-byte header; also resets the pixel state. A failed write is
// reported as "write error" and ends the run.
void wm_write_header(int32_t height, int32_t width);

// One pixel value: 0 is white, anything else black.
void wm_add_pixel(uint8_t value);

// One whole row, packed as raw PBM holds it ((width + 7) / 8 bytes, 1 black,
// first pixel in the most significant bit), followed by its white fill:
// exactly the bytes that width calls of wm_add_pixel and the fill would give.
void wm_add_row_bits(const unsigned char* bits, int width);

// rows such rows, one after another, as one call: the same bytes as a
// wm_add_row_bits for each.
void wm_add_rows_bits(const unsigned char* bits, int width, int rows);

// Writes the byte that the last pixel completed, if any.
void wm_finish_raster();

// Pushes everything written out of the stream's buffer; a stream that failed
// at any point (a full disk, a closed descriptor) is a "write error".
void wm_flush_output();

// The stream the bitmap goes to; standard output unless a test or a fuzzer
// sets another.
void wm_set_output(FILE* stream);
