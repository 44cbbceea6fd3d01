// A second, deliberately plain PBM decoder, written apart from the library's
// reader, for the fuzzers to compare against. It takes the whole input in
// memory and never allocates more pixels than the input could hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct reference_image {
    bool accepted = false;
    bool header_accepted = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t whole_rows = 0;       // rows that arrived whole, all of them when accepted
    std::vector<uint8_t> pixels;  // 1 black, row by row, of the whole rows
};

// decode_raster false: the header alone.
reference_image reference_decode_pbm(const uint8_t* data, size_t size, bool decode_raster);
