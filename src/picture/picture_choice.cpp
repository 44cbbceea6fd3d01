// The automatic method's choice for one image (picture.h), from the
// histogram of its pixels' greys on white.
#include "picture.h"
#include "picture_grey.h"
#include "picture_rounding.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr int fixed_threshold = 128;

// A photograph's greys spread: its eight commonest greys (of 256) cover
// under half its pixels, where a drawing's few flat tones cover most.
bool many_tones(const uint64_t (&histogram)[256], uint64_t count) {
    std::vector<uint64_t> sorted(histogram, histogram + 256);
    std::partial_sort(sorted.begin(), sorted.begin() + 8, sorted.end(), std::greater<uint64_t>());
    uint64_t commonest = 0;
    for (int i = 0; i < 8; ++i) commonest += sorted[static_cast<size_t>(i)];
    return commonest * 2 < count;
}

// Otsu's threshold: the split of the greys into black (below it) and white
// that leaves the two classes' means furthest apart, weighted by their
// sizes. Of equally good splits (an empty stretch between two tones) the
// middle one; 128 for an image of one grey.
int otsu_threshold(const uint64_t (&histogram)[256], uint64_t count) {
    double total = 0;
    for (int grey = 0; grey < 256; ++grey) total += static_cast<double>(grey) * static_cast<double>(histogram[grey]);
    double best = 0;
    int first = -1, last = -1;
    uint64_t below = 0;
    double below_sum = 0;
    for (int split = 0; split < 255; ++split) {
        below += histogram[split];
        below_sum += static_cast<double>(split) * static_cast<double>(histogram[split]);
        uint64_t above = count - below;
        if (below == 0 || above == 0) continue;
        double difference = below_sum / static_cast<double>(below) - (total - below_sum) / static_cast<double>(above);
        double between = static_cast<double>(below) * static_cast<double>(above) * difference * difference;
        if (between > best) {
            best = between;
            first = last = split;
        } else if (between == best && split == last + 1) {
            last = split;
        }
    }
    return first < 0 ? fixed_threshold : (first + last) / 2 + 1;
}

}  // namespace

picture_choice picture_choose(const picture_rgba& image) {
    picture_double_rounding rounding;
    uint64_t every_grey[256] = {};
    uint64_t opaque_grey[256] = {};
    uint64_t opaque = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        const unsigned char* pixel = image.pixels + y * image.stride;
        for (uint32_t x = 0; x < image.width; ++x, pixel += 4) {
            int grey = std::min(255, static_cast<int>(picture_grey_formula(pixel[0], pixel[1], pixel[2], pixel[3])));
            ++every_grey[grey];
            if (pixel[3] >= 128) {
                ++opaque_grey[grey];
                ++opaque;
            }
        }
    }
    uint64_t count = uint64_t{image.width} * image.height;
    if (opaque == count && many_tones(every_grey, count)) return {picture_method::photo, fixed_threshold, false};
    int threshold = opaque == 0 ? fixed_threshold : otsu_threshold(opaque_grey, opaque);
    if (opaque == count) return {picture_method::icon, threshold, false};
    // Transparency is white already: a darker split would thin a dark
    // glyph's edges that the fixed threshold keeps.
    threshold = std::max(threshold, fixed_threshold);
    uint64_t black = 0;
    for (int grey = 0; grey < threshold; ++grey) black += every_grey[grey];
    bool vanishes = black * 100 < count && opaque * 20 > count;
    return {picture_method::icon, threshold, vanishes};
}
