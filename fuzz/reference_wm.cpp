/*
 * Reads a bitmap held in memory, a 14-byte big-endian header and then rows padded to whole bytes,
 * into the same structure that the PBM decoder fills. A cut raster keeps its whole rows but is not
 * accepted.
 */
#include "reference_wm.h"

namespace {

uint32_t big_endian(const uint8_t* bytes, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

reference_image reference_decode_wm(const uint8_t* data, size_t size) {
    reference_image image;
    if (size < 14 || big_endian(data, 4) != 0xF10040BBu || big_endian(data + 12, 2) != 1) return image;
    image.width = static_cast<int32_t>(big_endian(data + 4, 4));
    image.height = static_cast<int32_t>(big_endian(data + 8, 4));
    // Fields from 0x80000000 up turn negative in the casts above, so they are refused here too.
    if (image.width < 0 || image.width > INT32_MAX - 7 || image.height < 0) return image;
    image.header_accepted = true;
    if (image.width == 0) {
        image.whole_rows = image.height;
        image.accepted = true;
        return image;
    }
    int64_t stride = (image.width + 7) / 8;
    int64_t available = static_cast<int64_t>(size - 14) / stride;
    image.whole_rows = available < image.height ? available : image.height;
    for (int64_t y = 0; y < image.whole_rows; ++y) {
        for (int64_t x = 0; x < image.width; ++x) {
            bool white = (data[14 + static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1;
            // A set bit is white in the bitmap but black in reference_image, hence the inversion.
            image.pixels.push_back(white ? 0 : 1);
        }
    }
    image.accepted = image.whole_rows == image.height;
    return image;
}
