// Pixels to one bit: each method's bits on small RGBA images whose answer
// is known, read back by the tests' own bitmap decoder.
#include "picture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace test_support;

namespace {

struct rgba {
    unsigned char red, green, blue, alpha;
};

const rgba opaque_black = {0, 0, 0, 255};
const rgba clear = {0, 0, 0, 0};

struct converted {
    image picture;
    uint64_t black = 0;
};

// The bitmap of width x height pixels (row by row), each row padded to
// stride pixels' room, decoded apart from the writer.
converted convert_pixels(const std::vector<rgba>& pixels, int width, int height, picture_method method,
                         int threshold = 128, int stride_pixels = -1) {
    if (stride_pixels < 0) stride_pixels = width;
    auto columns = static_cast<size_t>(width), rows = static_cast<size_t>(height), stride = static_cast<size_t>(stride_pixels);
    std::vector<unsigned char> bytes(stride * rows * 4 + 1, 0xA5);
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < columns; ++x) {
            const rgba& p = pixels[y * columns + x];
            unsigned char* to = &bytes[(y * stride + x) * 4];
            to[0] = p.red, to[1] = p.green, to[2] = p.blue, to[3] = p.alpha;
        }
    }
    picture_rgba picture = {bytes.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            stride * 4};
    converted result;
    std::string written = written_by_writer([&] { result.black = picture_write_bitmap(picture, method, threshold); });
    decoded_bitmap decoded = decode_bitmap(written);
    EXPECT_TRUE(decoded.problem.empty()) << decoded.problem;
    EXPECT_EQ(decoded.declared_height, height);
    result.picture = decoded.picture;
    return result;
}

bool is_black(const rgba& pixel, picture_method method, int threshold) {
    converted one = convert_pixels({pixel}, 1, 1, method, threshold);
    return one.picture.pixels.at(0) == 1;
}

const char* name_of(picture_method method) {
    return method == picture_method::icon ? "icon" : method == picture_method::silhouette ? "silhouette" : "photo";
}

}  // namespace

// One pixel at a time: what each channel and the threshold decide. The
// greys are the formula's in double precision, rounding included: a grey
// that is a whole number in exact arithmetic may come out a hair below it,
// and is then black at that threshold, on every processor alike.
TEST(Picture, EachPixelIsBlackWhereItsGreyIsBelowTheThreshold) {
    struct row {
        rgba pixel;
        picture_method method;
        int threshold;
        bool black;
        const char* why;
    };
    const picture_method icon = picture_method::icon, silhouette = picture_method::silhouette, photo = picture_method::photo;
    const row rows[] = {
        {clear, icon, 128, false, "alpha 0 is white whatever its colour"},
        {{255, 0, 0, 0}, icon, 255, false, "alpha 0 is 255 on white, never below a threshold"},
        {opaque_black, icon, 128, true, "opaque black"},
        {{255, 255, 255, 255}, icon, 255, false, "opaque white is 255"},
        {{255, 255, 255, 128}, icon, 255, false, "white at any alpha stays 255"},
        {{0, 0, 0, 127}, icon, 128, true, "black at alpha 127: 127.99999999999999"},
        {{0, 0, 0, 127}, icon, 127, false, "...which is not below 127"},
        {{0, 0, 0, 128}, icon, 127, true, "black at alpha 128: 126.99999999999999"},
        {{0, 0, 0, 128}, icon, 126, false, "...which is not below 126"},
        {{68, 164, 100, 255}, icon, 128, false, "a grey of exactly 128 is not below 128"},
        {{68, 164, 100, 255}, icon, 129, true, "...but is below 129"},
        {{153, 119, 100, 255}, icon, 128, true, "a grey of exactly 127 is below 128"},
        {{153, 119, 100, 255}, icon, 127, false, "...and not below 127"},
        {{0, 255, 0, 255}, icon, 128, false, "green weighs 0.587: 149.685"},
        {{0, 255, 0, 255}, icon, 150, true, "...below 150"},
        {{0, 0, 255, 255}, icon, 30, true, "blue weighs 0.114: 29.07"},
        {{0, 0, 255, 255}, icon, 29, false, "...not below 29"},
        {{255, 0, 0, 255}, icon, 77, true, "red weighs 0.299: 76.245"},
        {{255, 0, 0, 255}, icon, 76, false, "...not below 76"},
        {{128, 128, 127, 255}, icon, 128, true, "127.886, with alpha taken over 255 (over 256 it would be 128.38)"},
        {{0, 0, 0, 1}, icon, 254, true, "alpha 1 on white: 254 exactly in exact arithmetic, a hair below in double"},
        {{1, 173, 225, 2}, icon, 254, true, "another such hair below 254"},
        {{68, 164, 100, 255}, photo, 128, false, "a photo's first pixel, with no error yet, is the icon's"},
        {{153, 119, 100, 255}, photo, 128, true, "...both ways"},
        {{0, 0, 0, 127}, silhouette, 128, false, "silhouette: 255 - 127 = 128, not below 128"},
        {{0, 0, 0, 128}, silhouette, 128, true, "silhouette: 255 - 128 = 127"},
        {{255, 255, 255, 255}, silhouette, 1, true, "silhouette: every opaque pixel black, white too"},
        {{0, 0, 0, 0}, silhouette, 255, false, "silhouette: a clear pixel is 255"},
    };
    for (const row& each : rows) {
        EXPECT_EQ(is_black(each.pixel, each.method, each.threshold), each.black)
            << name_of(each.method) << " " << each.threshold << ": " << each.why;
    }
    EXPECT_EQ(picture_grey_on_white(68, 164, 100, 255), 128.0);
    EXPECT_EQ(picture_grey_on_white(9, 9, 9, 0), 255.0);
}

// Alpha only 0 or 255, black or any colour: the bits are known without the
// formula, at every width across a byte and with rows padded apart.
TEST(Picture, RowsArePackedAsTheBitmapHoldsThem) {
    std::mt19937 random(44);
    for (int width = 0; width <= 19; ++width) {
        for (int height : {0, 1, 3}) {
            for (picture_method method : {picture_method::icon, picture_method::silhouette, picture_method::photo}) {
                std::vector<rgba> pixels;
                std::vector<uint8_t> expected;
                for (int i = 0; i < width * height; ++i) {
                    bool black = random() % 2 == 0;
                    // A silhouette's black is any opaque pixel; an icon's needs a dark one.
                    unsigned char light = static_cast<unsigned char>(method == picture_method::silhouette ? random() % 256 : 0);
                    pixels.push_back(black ? rgba{light, light, light, 255}
                                           : method == picture_method::silhouette ? rgba{0, 0, 0, 0} : rgba{255, 255, 255, 255});
                    expected.push_back(black ? 1 : 0);
                }
                auto black_count = static_cast<uint64_t>(std::count(expected.begin(), expected.end(), 1));
                converted result = convert_pixels(pixels, width, height, method, 128, width + 3);
                EXPECT_EQ(result.picture.width, width);
                EXPECT_EQ(result.picture.height, height);
                EXPECT_EQ(result.picture.pixels, expected) << name_of(method) << " " << width << "x" << height;
                EXPECT_EQ(result.black, black_count) << name_of(method) << " " << width << "x" << height;
            }
        }
    }
}

// Floyd-Steinberg: a uniform grey keeps its share of black, so the error
// must reach the next row and its four weights must add up to the whole.
TEST(Picture, APhotoKeepsEachGreysShareOfBlack) {
    const size_t side = 64;
    for (int grey : {16, 64, 128, 200, 240}) {
        std::vector<rgba> pixels(side * side, rgba{static_cast<unsigned char>(grey), static_cast<unsigned char>(grey),
                                                  static_cast<unsigned char>(grey), 255});
        converted result = convert_pixels(pixels, static_cast<int>(side), static_cast<int>(side), picture_method::photo);
        double share = static_cast<double>(result.black) / (side * side);
        EXPECT_NEAR(share, 1 - grey / 255.0, 0.01) << "grey " << grey;
        // Not in bands: every stretch of 8 rows holds its share too.
        for (size_t band = 0; band < side / 8; ++band) {
            int black = 0;
            for (size_t i = band * 8 * side; i < (band + 1) * 8 * side; ++i) black += result.picture.pixels[i];
            EXPECT_NEAR(black / (8.0 * side), 1 - grey / 255.0, 0.04) << "grey " << grey << ", rows " << band * 8;
        }
    }
}

// Eight bands of grey, white to black: each band's black near its grey,
// and darker bands darker.
TEST(Picture, ADitheredRampDarkensBandByBand) {
    const size_t band = 16, bands = 8, height = 32;
    std::vector<rgba> pixels;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < band * bands; ++x) {
            auto grey = static_cast<unsigned char>(255 - (x / band) * 255 / 7);
            pixels.push_back({grey, grey, grey, 255});
        }
    }
    converted result = convert_pixels(pixels, static_cast<int>(band * bands), static_cast<int>(height), picture_method::photo);
    double previous = -1;
    for (size_t b = 0; b < bands; ++b) {
        int black = 0;
        for (size_t y = 0; y < height; ++y) {
            for (size_t x = b * band; x < (b + 1) * band; ++x) black += result.picture.pixels[y * band * bands + x];
        }
        double share = black / static_cast<double>(band * height);
        EXPECT_NEAR(share, static_cast<double>(b) / 7, 0.1) << "band " << b;
        EXPECT_GE(share, previous) << "band " << b;
        previous = share;
    }
}

// The threshold moves a photo's dithering as it moves the icon's cut:
// lower keeps less black.
TEST(Picture, APhotosThresholdShiftsItsBlack) {
    std::vector<rgba> pixels(32 * 32, rgba{128, 128, 128, 255});
    uint64_t low = convert_pixels(pixels, 32, 32, picture_method::photo, 64).black;
    uint64_t high = convert_pixels(pixels, 32, 32, picture_method::photo, 192).black;
    EXPECT_LT(low, high);
}
