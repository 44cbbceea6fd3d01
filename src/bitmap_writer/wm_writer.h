// The CMU window manager bitmap writer (the format: wm_format.h).
//
// The per-pixel writer knows nothing of rows: its caller hands it every
// pixel, and the white fill pixels that complete each row's last byte. The
// packed operation takes whole rows instead. Either way the byte that the
// last pixel completed is held back: the next pixel or row sends it, and
// wm_finish_raster sends the last one.
//
// Each thread has a writer of its own (its output stream, the byte held,
// its buffers), so that threads may convert images side by side, each to a
// stream that it alone writes.
#pragma once

#include "wm_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The 14-byte header; also resets the pixel state. A failed write is
// reported as "write error" and ends the run.
void wm_write_header(int32_t height, int32_t width);

// One pixel value: 0 is white, anything else black.
void wm_add_pixel(uint8_t value);

// rows whole rows, packed as raw PBM holds them ((width + 7) / 8 bytes each,
// 1 black, first pixel in the most significant bit, fill bits ignored): the
// bytes that the pixels of each row and its white fill would give. Starts
// on a byte boundary, as every row does.
void wm_add_rows_packed(const unsigned char* bits, int width, int rows);

// Writes the byte that the last pixel completed, if any.
void wm_finish_raster();

// Pushes everything written out of the stream's buffer; a stream that failed
// at any point (a full disk, a closed descriptor) is a "write error".
void wm_flush_output();

// The stream the calling thread's bitmap goes to; standard output unless a
// test, a fuzzer or a program converting many images sets another.
void wm_set_output(FILE* stream);
