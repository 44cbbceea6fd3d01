// The reverse conversion, from an open bitmap stream to PBM.
#pragma once

#include <cstdio>

// Reads one CMU window manager bitmap from input and writes it to output as
// PBM, raw or plain: the header, then every row, black as 1, fill bits 0.
// Closes input; a failed write is a "write error". Any failure is reported
// through pm_error; one in the raster leaves the PBM header and every row
// that arrived whole.
void convert_wm_to_pbm(FILE* input, FILE* output, bool plain);
