// A second, deliberately plain reader of the CMU window manager bitmap,
// written apart from the project's reader, for the fuzzers to compare
// against. It takes the whole input in memory and never holds more pixels
// than the input could.
#pragma once

#include "reference_pbm.h"

// The image, pixels 1 for black as PBM counts them; header_accepted when
// the header is a bitmap that a PBM image can hold, accepted when every row
// is there too.
reference_image reference_decode_wm(const uint8_t* data, size_t size);
