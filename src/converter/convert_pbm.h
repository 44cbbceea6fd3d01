// The conversion itself, from an open PBM stream to the bitmap writer.
#pragma once

#include <cstdio>

// Reads one PBM image from input and writes it as a CMU window manager
// bitmap: the header, every row with its white fill, the held-back last
// byte, and a flush whose failure is a "write error". Closes input before
// the last byte is written. Any failure is reported through pm_error; one
// in the raster leaves the header and every row that arrived whole.
void convert_pbm_to_wm(FILE* input);
