// Reading a CMU window manager bitmap (the format: wm_format.h). Every
// size in the header is checked before it is used; any fault is reported
// through pm_error, naming the stream.
#pragma once

#include "ravlin.h"

#include <cstdio>

// The 14-byte header: the magic, the width and height (each at least 0, the
// width at most pbm_max_width, so that the image can be PBM), the depth 1.
void wm_readwminit(FILE* stream, int* width, int* height);

// Up to rows whole rows of a bitmap width pixels wide, packed as the file
// holds them (1 white, fill bits as they came), one after another in
// row->bytes. Returns how many arrived, at least one: when the input ends
// before a first whole row, this reports where.
int wm_readrows_packed(FILE* stream, pm_growing_row* row, int width, int rows);
