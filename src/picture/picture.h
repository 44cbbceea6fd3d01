// Pixels to one bit: an RGBA image (8 bits a channel, straight alpha) into
// a CMU window manager bitmap, by one of the methods users choose, with one
// grey formula for every program and the page.
#pragma once

#include <cstddef>
#include <cstdint>

enum class picture_method {
    icon,        // each colour put on white by its alpha, then its grey against the threshold
    silhouette,  // 255 - alpha against the threshold: every opaque pixel black
    photo,       // the icon's grey, dithered by Floyd-Steinberg's error diffusion
};

// An image in memory: rows of width RGBA pixels, stride bytes apart.
struct picture_rgba {
    const unsigned char* pixels;
    uint32_t width;
    uint32_t height;
    size_t stride;
};

// A pixel's grey on white, 0 (black) to 255 (white): with a = alpha / 255,
// each colour C becomes C a + 255 (1 - a), then
// grey = 0.299 R + 0.587 G + 0.114 B, in double precision. A pixel is black
// where its grey is below the threshold.
double picture_grey_on_white(unsigned red, unsigned green, unsigned blue, unsigned alpha);

// The whole bitmap through the writer (wm_writer.h): its header, every
// row, the last byte. Holds one packed row beyond the image, and for a
// photo two rows of diffused error. Returns the black pixels' count.
uint64_t picture_write_bitmap(const picture_rgba& image, picture_method method, int threshold);
