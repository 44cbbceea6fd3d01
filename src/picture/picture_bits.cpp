// The methods: each row of pixels into a packed row (1 black, the first
// pixel in the most significant bit, as raw PBM holds it), handed to the
// writer a row at a time.
#include "picture.h"
#include "picture_grey.h"
#include "picture_rounding.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const unsigned char* pixel_at(const picture_rgba& image, uint32_t x, uint32_t y) {
    return image.pixels + y * image.stride + static_cast<size_t>(x) * 4;
}

double grey_of(const unsigned char* pixel, picture_method method) {
    if (method == picture_method::silhouette) return 255.0 - pixel[3];
    return picture_grey_formula(pixel[0], pixel[1], pixel[2], pixel[3]);
}

void set_black(std::vector<unsigned char>& row, uint32_t x) {
    row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80u >> (x % 8)));
}

bool opaque(const picture_rgba& image, uint32_t x, uint32_t y) { return pixel_at(image, x, y)[3] >= 128; }

// An opaque pixel beside a transparent one (of its four neighbours) or
// beside the image's edge.
bool on_outline(const picture_rgba& image, uint32_t x, uint32_t y) {
    if (!opaque(image, x, y)) return false;
    if (x == 0 || y == 0 || x + 1 == image.width || y + 1 == image.height) return true;
    return !opaque(image, x - 1, y) || !opaque(image, x + 1, y) || !opaque(image, x, y - 1) || !opaque(image, x, y + 1);
}

// Icon and silhouette: each pixel on its own (and the outline, where the
// automatic choice keeps it, from its neighbours).
uint64_t threshold_row(const picture_rgba& image, uint32_t y, picture_method method, int threshold, bool outline,
                       std::vector<unsigned char>& row) {
    uint64_t black = 0;
    for (uint32_t x = 0; x < image.width; ++x) {
        if (grey_of(pixel_at(image, x, y), method) < threshold || (outline && on_outline(image, x, y))) {
            set_black(row, x);
            ++black;
        }
    }
    return black;
}

// Floyd-Steinberg, left to right on every row: a pixel's error goes 7/16
// to its right, 3/16 below left, 5/16 below and 1/16 below right. error
// holds what the row in hand has received, below what the next row has.
uint64_t dither_row(const picture_rgba& image, uint32_t y, int threshold, std::vector<double>& error,
                    std::vector<double>& below, std::vector<unsigned char>& row) {
    uint64_t black = 0;
    std::fill(below.begin(), below.end(), 0.0);
    for (uint32_t x = 0; x < image.width; ++x) {
        double grey = grey_of(pixel_at(image, x, y), picture_method::photo) + error[x];
        bool is_black = grey < threshold;
        if (is_black) {
            set_black(row, x);
            ++black;
        }
        double spread = grey - (is_black ? 0 : 255);
        if (x + 1 < image.width) error[x + 1] += spread * 7 / 16;
        if (x > 0) below[x - 1] += spread * 3 / 16;
        below[x] += spread * 5 / 16;
        if (x + 1 < image.width) below[x + 1] += spread * 1 / 16;
    }
    error.swap(below);
    return black;
}

uint64_t write_rows(const picture_rgba& image, picture_method method, int threshold) {
    bool outline = false;
    if (method == picture_method::automatic) {
        picture_choice choice = picture_choose(image);
        method = choice.method;
        threshold = choice.threshold;
        outline = choice.outline;
    }
    std::vector<unsigned char> row(wm_row_bytes(image.width));
    bool photo = method == picture_method::photo;
    std::vector<double> error(photo ? image.width : 0);
    std::vector<double> below(photo ? image.width : 0);
    uint64_t black = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        black += photo ? dither_row(image, y, threshold, error, below, row) : threshold_row(image, y, method, threshold, outline, row);
        if (image.width > 0) wm_add_rows_packed(row.data(), static_cast<int>(image.width), 1);
    }
    return black;
}

}  // namespace

double picture_grey_on_white(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    picture_double_rounding rounding;
    return picture_grey_formula(red, green, blue, alpha);
}

uint64_t picture_write_bitmap(const picture_rgba& image, picture_method method, int threshold) {
    if (image.width > INT32_MAX || image.height > INT32_MAX) {
        pm_error("%lu by %lu pixels is larger than a bitmap holds", static_cast<unsigned long>(image.width),
                 static_cast<unsigned long>(image.height));
    }
    wm_write_header(static_cast<int32_t>(image.height), static_cast<int32_t>(image.width));
    uint64_t black;
    {
        picture_double_rounding rounding;
        black = write_rows(image, method, threshold);
    }
    wm_finish_raster();
    return black;
}
