// The plain PBM raster packer behind pbm_readpbmrows_packed (pbm_read.cpp
// owns the header, the row count and the messages).
#pragma once

#include "pm_record.h"
#include "ravlin.h"

#include <cstdint>
#include <cstdio>

enum class pbm_plain_stop { rows_done, input_ended, bad_character };

// Parses up to rows rows of width pixels, from the record's stream and
// look-ahead, into row->bytes, packed (see pm_packed_row; the fill bits 0),
// one after another; the buffer grows as they fill it. pixels_in_image is how
// many pixels the image has from here on, so that no character after its
// last pixel is read. *complete is how many rows are whole. Stops at the
// end of the input or at a bad character, which stays unread so that the
// next call stops at it again; pbm_plain_bad_character gives it.
pbm_plain_stop pbm_plain_pack_rows(pm_record* record, pm_growing_row* row, int width, int rows,
                                   uint64_t pixels_in_image, int* complete);
int pbm_plain_bad_character(const pm_record* record);

// Tests and the benchmark: true selects the SIMD classifier (SSE2 or NEON)
// where this build has one and the processor runs it (chosen so at start),
// false the portable one. Returns whether it has one that runs. Where SSE2
// is chosen at start (32-bit x86), this is the one choice for the process:
// the bitmap inversions follow it too (pm_sse2_chosen).
bool pbm_plain_use_simd(bool on);
// Whether the packer takes the SIMD classifier now: what it branches on.
bool pbm_plain_simd_chosen();
