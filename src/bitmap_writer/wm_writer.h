// The CMU window manager bitmap writer (the format: wm_format.h).
//
// The per-pixel writer knows nothing of rows: its caller hands it every
// pixel, and the white fill pixels that complete each row's last byte. The
// packed operation takes whole rows instead. Either way the byte that the
// last pixel completed is held back: the next pixel or row sends it, and
// wm_finish_raster sends the last one.
#pragma once

#include "pm_stdio.h"
#include "wm_format.h"

#include <cstdint>
#include <cstdio>

// The 14-byte header; also resets the pixel state. A failed write is
// reported as "write error" and ends the run.
void wm_write_header(int32_t height, int32_t width);

// The writer's state: one per process, for the whole run. bits_held runs 0
// to 8: a completed byte stays here until the next pixel (or
// wm_finish_raster) sends it; next_shift is the bit the next pixel takes;
// output is the stream of wm_set_output, null for standard output. Visible
// here only so that the per-pixel steps can be inline: a call per pixel
// would cost more than the pixel's work.
namespace wm_state {
inline uint8_t pending_byte = 0;
inline int32_t bits_held = 0;
inline int32_t next_shift = 0;
inline FILE* output = nullptr;

inline FILE* output_stream() { return output != nullptr ? output : stdout; }
}  // namespace wm_state

// Writes pending_byte and resets the state; the writer's own step.
inline void wm_emit_byte() {
    pm_putc_fast(wm_state::pending_byte, wm_state::output_stream());
    wm_state::pending_byte = 0;
    wm_state::bits_held = 0;
    wm_state::next_shift = 7;
}

// One pixel value: 0 is white, anything else black.
inline void wm_add_pixel(uint8_t value) {
    if (wm_state::bits_held == 8) wm_emit_byte();
    // No branch on the value: random pixels would mispredict half of them.
    wm_state::pending_byte = static_cast<uint8_t>(wm_state::pending_byte + ((value == 0) << wm_state::next_shift));
    ++wm_state::bits_held;
    --wm_state::next_shift;
}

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

// The stream the bitmap goes to; standard output unless a test or a fuzzer
// sets another.
void wm_set_output(FILE* stream);
