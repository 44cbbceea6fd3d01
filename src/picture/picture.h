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
    automatic,   // chosen for each image from its own pixels (picture_choose); the threshold given is not used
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

// What automatic takes for one image, a function of its pixels alone. A
// pixel is opaque where its alpha is at least 128, and its grey is its
// grey on white. An image without a transparent pixel: the photo method
// at 128 where its tones are many (its eight commonest greys cover under
// half its pixels), else the icon method at Otsu's threshold over its
// greys. An image with transparency: the icon method at Otsu's threshold
// over its opaque pixels' greys, 128 where that is lower; and where that
// leaves under 1% of the pixels black although over 5% are opaque (a pale
// glyph that would vanish into white), the alpha's outline black too:
// each opaque pixel beside a transparent one or the image's edge.
struct picture_choice {
    picture_method method;  // icon or photo
    int threshold;
    bool outline;
};
picture_choice picture_choose(const picture_rgba& image);

// The whole bitmap through the writer (wm_writer.h): its header, every
// row, the last byte. Holds one packed row beyond the image, and for a
// photo two rows of diffused error. Returns the black pixels' count.
uint64_t picture_write_bitmap(const picture_rgba& image, picture_method method, int threshold);

// How a bitmap looks beside its source, for the programs' and the page's
// warnings: blank (under 1% of its pixels black, where over 5% of the
// source is opaque, alpha at least 128, and not white: something was
// lost), or all black (over 95% black, where under 90% of the source is
// opaque: the transparency was lost), else plain. black: the bitmap's
// black pixels, as picture_write_bitmap counts them.
enum class picture_look { plain, blank, all_black };
picture_look picture_judge(const picture_rgba& image, uint64_t black);
