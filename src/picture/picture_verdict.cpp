// A bitmap's look beside its source (picture.h).
#include "picture.h"

#include <cstdint>

picture_look picture_judge(const picture_rgba& image, uint64_t black) {
    uint64_t count = uint64_t{image.width} * image.height;
    bool nearly_white = black * 100 < count, nearly_black = black * 20 > count * 19;
    // The source is looked at only for a bitmap that may be either.
    if (!nearly_white && !nearly_black) return picture_look::plain;
    uint64_t opaque = 0, opaque_not_white = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        const unsigned char* pixel = image.pixels + y * image.stride;
        for (uint32_t x = 0; x < image.width; ++x, pixel += 4) {
            if (pixel[3] < 128) continue;
            ++opaque;
            if ((pixel[0] & pixel[1] & pixel[2]) != 255) ++opaque_not_white;
        }
    }
    if (nearly_white && opaque_not_white * 20 > count) return picture_look::blank;
    if (nearly_black && opaque * 10 < count * 9) return picture_look::all_black;
    return picture_look::plain;
}
