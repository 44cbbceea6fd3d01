// One image, whatever its format, into the calling thread's bitmap writer:
// PBM and the bitmap through the project's own readers, every other image
// sized by the header reader, decoded by the platform's decoder and turned
// into bits by the picture core.
#pragma once

#include "picture.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// How pixels become bits, as the options set them.
struct image_settings {
    picture_method method = picture_method::automatic;
    int threshold = 128;  // 1..255: black where the grey is below it (not used by automatic)
    uint32_t size = 0;    // 0: an SVG at decode_default_svg_size, a raster as it is
};

// What one conversion gave: a failure's reason, or what its bitmap looks like.
struct image_outcome {
    std::string failure;  // "" on success; else a phrase, without the file's name
    bool output_failed = false;  // the failure is the output's ("write error: ..."), not the file's
    bool blank = false;   // under 1% black, where over 5% of the source is opaque and not white
    bool all_black = false;  // over 95% black, where under 90% of the source is opaque
};

// What to try for a blank or an all-black bitmap made by this method.
const char* image_blank_advice(picture_method method);
const char* image_all_black_advice(picture_method method);

// What the library's error handler throws, once a program has set
// image_throw_failure: the library's message, which names its stream.
struct image_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void image_throw_failure(const char* message);

// The bytes of one file (name: what messages call it) into the calling
// thread's writer output, which is flushed; nothing is written on a failure
// found before the first pixel. Needs image_throw_failure as the library's
// error handler.
image_outcome image_convert(const char* name, const unsigned char* bytes, size_t size, const image_settings& settings);

// A whole file, or standard input for "-", into bytes: "" or the reason
// (as the system gives it).
std::string image_read_file(const char* name, std::vector<unsigned char>* bytes);
// The most bytes a file may hold: more than the largest image within the
// limits takes uncompressed.
constexpr size_t image_max_file_bytes = size_t{512} << 20;
