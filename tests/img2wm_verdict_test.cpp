// img2wm's verdicts on a bitmap beside its source, at the edges of their
// rules: blank is under 1% black where over 5% of the source is opaque
// (alpha at least 128) and not white; all black is over 95% black where
// under 90% of the source is opaque. Each image is 10 x 10, so one pixel is
// one percent.
#include "image_convert.h"
#include "image_makers.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace image_makers;

namespace {

struct pixel_run {
    int count;
    unsigned char r, g, b, a;
};
// A 10 x 10 image of these pixels, in order, the rest transparent.
rgba_image image_of(std::initializer_list<pixel_run> runs) {
    rgba_image image{10, 10, std::vector<unsigned char>(400, 0)};
    size_t at = 0;
    for (const pixel_run& run : runs) {
        for (int i = 0; i < run.count; ++i, at += 4) {
            image.rgba[at] = run.r;
            image.rgba[at + 1] = run.g;
            image.rgba[at + 2] = run.b;
            image.rgba[at + 3] = run.a;
        }
    }
    return image;
}

image_outcome convert(const rgba_image& image, int threshold) {
    std::string png = png_rgba(image);
    FILE* output = tmpfile();
    wm_set_output(output);
    image_settings settings;
    settings.method = picture_method::icon;  // the rules at a threshold of its own
    settings.threshold = threshold;
    image_outcome outcome = image_convert("test.png", reinterpret_cast<const unsigned char*>(png.data()), png.size(), settings);
    wm_set_output(nullptr);
    fclose(output);
    return outcome;
}

struct verdict_case {
    const char* what;
    rgba_image image;
    int threshold;
    bool blank, all_black;
};

TEST(Img2wmVerdicts, AtTheEdgesOfTheirRules) {
    pm_error_handler previous = pm_set_error_handler(image_throw_failure);
    const verdict_case cases[] = {
        {"pale and opaque all over: blank", image_of({{100, 220, 220, 220, 255}}), 128, true, false},
        {"6% pale: blank", image_of({{6, 220, 220, 220, 255}}), 128, true, false},
        {"6% pale, the image's last pixels: blank", image_of({{94, 0, 0, 0, 0}, {6, 220, 220, 220, 255}}), 128, true, false},
        {"5% pale: too little of the source to tell", image_of({{5, 220, 220, 220, 255}}), 128, false, false},
        {"opaque white: nothing lost", image_of({{100, 255, 255, 255, 255}}), 128, false, false},
        {"red short of white", image_of({{100, 254, 255, 255, 255}}), 128, true, false},
        {"green short of white", image_of({{100, 255, 254, 255, 255}}), 128, true, false},
        {"blue short of white", image_of({{100, 255, 255, 254, 255}}), 128, true, false},
        {"alpha 128 is opaque", image_of({{100, 220, 220, 220, 128}}), 128, true, false},
        {"alpha 127 is not", image_of({{100, 220, 220, 220, 127}}), 128, false, false},
        {"1% black: not blank", image_of({{1, 0, 0, 0, 255}, {99, 220, 220, 220, 255}}), 128, false, false},
        {"a translucent black all black", image_of({{100, 0, 0, 0, 100}}), 200, false, true},
        {"89% opaque, all black", image_of({{89, 0, 0, 0, 255}, {11, 0, 0, 0, 100}}), 200, false, true},
        {"90% opaque: an opaque image's black is its own", image_of({{90, 0, 0, 0, 255}, {10, 0, 0, 0, 100}}), 200, false, false},
        {"95% black: not all", image_of({{95, 0, 0, 0, 100}}), 200, false, false},
        {"96% black: all", image_of({{96, 0, 0, 0, 100}}), 200, false, true},
    };
    for (const verdict_case& each : cases) {
        image_outcome outcome = convert(each.image, each.threshold);
        EXPECT_EQ(outcome.failure, "") << each.what;
        EXPECT_EQ(outcome.blank, each.blank) << each.what;
        EXPECT_EQ(outcome.all_black, each.all_black) << each.what;
    }
    pm_set_error_handler(previous);
}

}  // namespace

namespace {

// Near blank is blank too: a few black pixels left of a pale picture (one
// dash of a glyph) are named as an all-white bitmap is.
TEST(Img2wmVerdicts, NearBlankIsNamedAsBlank) {
    pm_error_handler previous = pm_set_error_handler(image_throw_failure);
    for (int black : {0, 1, 3, 4}) {
        // 20 x 20: 4 pixels are 1%.
        rgba_image image{20, 20, std::vector<unsigned char>(1600, 220)};
        for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        std::fill(image.rgba.begin(), image.rgba.begin() + black * 4, 0);
        for (int i = 0; i < black; ++i) image.rgba[static_cast<size_t>(i) * 4 + 3] = 255;
        image_outcome outcome = convert(image, 128);
        EXPECT_EQ(outcome.blank, black < 4) << black << " black of 400";
    }
    pm_set_error_handler(previous);
}

}  // namespace
