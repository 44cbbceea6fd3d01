// Writes one test image to standard output, for the command-line tests of
// img2wm: make_test_image KIND WIDTH HEIGHT SEED, KIND one of
//   png, png-rgb     the pattern of test_support's image makers (RGBA, or opaque RGB)
//   pale             a light grey square on transparency (a blank bitmap at 128)
//   dark             black at alpha 100 all over: grey 155 on white, all black at a threshold above it
//   gif              the pattern's first 255 colours, the frame at (2, 1) on a screen 3 wider and 2 higher
//   bmp              opaque, 24 bits
//   ico              two entries, a DIB of WIDTH x HEIGHT and a PNG twice as large
//   rgba             the pattern's raw pixels (what a decoder should give for png)
#include "image_makers.h"
#include "ravlin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace image_makers;

namespace {

rgba_image filled(uint32_t width, uint32_t height, unsigned char grey, unsigned char alpha_inside) {
    rgba_image image{width, height, std::vector<unsigned char>(size_t{width} * height * 4, 0)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            unsigned char* pixel = &image.rgba[(size_t{y} * width + x) * 4];
            bool inside = x >= width / 8 && x < width - width / 8 && y >= height / 8 && y < height - height / 8;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = inside ? alpha_inside : 0;
        }
    }
    return image;
}

indexed_image indexed_pattern(uint32_t width, uint32_t height, unsigned seed) {
    indexed_image image{width, height, {}, {}};
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned c = 0; c < 3; ++c) image.palette.push_back(static_cast<unsigned char>((i * (37 + c * 11) + seed * 13) & 0xFF));
        image.palette.push_back(255);
    }
    for (uint32_t i = 0; i < width * height; ++i) image.indexes.push_back(static_cast<unsigned char>((i * 7 + seed) % 255 + 1));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Binary standard streams, as the programs have them (Windows).
    pbm_init(&argc, argv);
    if (argc != 5) {
        fprintf(stderr, "usage: make_test_image KIND WIDTH HEIGHT SEED\n");
        return 2;
    }
    std::string kind = argv[1];
    auto width = static_cast<uint32_t>(strtoul(argv[2], nullptr, 10));
    auto height = static_cast<uint32_t>(strtoul(argv[3], nullptr, 10));
    auto seed = static_cast<unsigned>(strtoul(argv[4], nullptr, 10));
    std::string bytes;
    if (kind == "png") {
        bytes = png_rgba(pattern(width, height, seed));
    } else if (kind == "png-rgb") {
        bytes = png_rgb(pattern(width, height, seed, true));
    } else if (kind == "pale") {
        bytes = png_rgba(filled(width, height, 220, 255));
    } else if (kind == "dark") {
        rgba_image dark = filled(width, height, 0, 0);
        for (size_t i = 3; i < dark.rgba.size(); i += 4) dark.rgba[i] = 100;
        bytes = png_rgba(dark);
    } else if (kind == "gif") {
        // The frame's index 0 is transparent: the screen outside it and
        // nothing inside.
        bytes = gif(indexed_pattern(width, height, seed), gif_frame{width + 3, height + 2, 2, 1, 0});
    } else if (kind == "bmp") {
        bytes = bmp_24(pattern(width, height, seed, true));
    } else if (kind == "ico") {
        bytes = icon({{icon_dib(pattern(width, height, seed)), width, height},
                      {png_rgba(pattern(width * 2, height * 2, seed + 1)), width * 2, height * 2}});
    } else if (kind == "rgba") {
        rgba_image image = pattern(width, height, seed);
        bytes.assign(image.rgba.begin(), image.rgba.end());
    } else {
        fprintf(stderr, "make_test_image: unknown kind %s\n", kind.c_str());
        return 2;
    }
    return fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && fflush(stdout) == 0 ? 0 : 1;
}
