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

namespace {

// A small picture drawn in letters, a letter a pixel: '.' clear, 'p' a pale
// grey (220), 'd' dark (40), 'e' a dark glyph's softer edge (110), 'a' and
// 'b' greys on either side of 128 (100, 160), 'c' and 'w' two pale ones
// (170, 235), 'k' and 'm' two dark ones (30, 90); every letter but '.'
// opaque.
std::vector<rgba> drawn(const std::vector<std::string>& rows) {
    std::vector<rgba> pixels;
    for (const std::string& row : rows) {
        for (char letter : row) {
            const std::string letters = "pdeabcwkm";
            const unsigned char greys[] = {220, 40, 110, 100, 160, 170, 235, 30, 90};
            size_t at = letters.find(letter);
            pixels.push_back(at == std::string::npos ? clear : rgba{greys[at], greys[at], greys[at], 255});
        }
    }
    return pixels;
}

// The bits drawn the same way: '#' black.
std::vector<uint8_t> bits_drawn(const std::vector<std::string>& rows) {
    std::vector<uint8_t> bits;
    for (const std::string& row : rows) {
        for (char letter : row) bits.push_back(letter == '#' ? 1 : 0);
    }
    return bits;
}

converted convert_drawn(const std::vector<std::string>& rows, picture_method method, int threshold = 128) {
    return convert_pixels(drawn(rows), static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), method, threshold);
}

}  // namespace

// Auto's decisions, each on a picture that shows it, with the bits its rule
// gives: a pale glyph on transparency keeps its outline; a dark one is cut
// at 128 as the icon method cuts it (even where Otsu would cut lower); an
// opaque picture of two tones is split between them, wherever they lie.
TEST(PictureAuto, EachDecisionGivesTheBitsItsRuleSays) {
    struct decision {
        const char* what;
        std::vector<std::string> picture, bits;
        bool same_as_icon;  // at 128
    };
    const decision decisions[] = {
        {"a pale glyph on transparency: its outline, where it would vanish",
         {"........", ".pppppp.", ".pppppp.", ".pppppp.", ".pppppp.", ".pppppp.", ".pppppp.", "........"},
         {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"}, false},
        {"a dark glyph on transparency: the icon method's bits, its soft edge kept",
         {"........", "...ed...", "...dd...", ".eddddd.", ".ddddde.", "...dd...", "...de...", "........"},
         {"........", "...##...", "...##...", ".######.", ".######.", "...##...", "...##...", "........"}, true},
        {"two tones on either side of 128: Otsu splits them",
         {"aaaabbbb", "aaaabbbb", "bbbbaaaa", "bbbbaaaa"}, {"####....", "####....", "....####", "....####"}, true},
        {"two pale tones, both above 128: split all the same",
         {"ccccwwww", "ccccwwww", "wwwwcccc", "wwwwcccc"}, {"####....", "####....", "....####", "....####"}, false},
        {"two dark tones, both below 128: split all the same",
         {"kkkkmmmm", "kkkkmmmm", "mmmmkkkk", "mmmmkkkk"}, {"####....", "####....", "....####", "....####"}, false},
        {"a pale glyph of two tones on transparency: the darker black, no outline needed",
         {"........", ".cccccc.", ".cwwwwc.", ".cwwwwc.", ".cccccc.", "........"},
         {"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}, false},
    };
    for (const decision& each : decisions) {
        converted automatic = convert_drawn(each.picture, picture_method::automatic);
        EXPECT_EQ(automatic.picture.pixels, bits_drawn(each.bits)) << each.what;
        EXPECT_EQ(automatic.black, static_cast<uint64_t>(std::count(automatic.picture.pixels.begin(), automatic.picture.pixels.end(), 1)))
            << each.what;
        EXPECT_EQ(convert_drawn(each.picture, picture_method::icon).picture.pixels == automatic.picture.pixels, each.same_as_icon)
            << each.what;
    }
}

// A photograph's many tones without transparency are dithered; the same
// tones with a transparent margin are an icon's, cut by one threshold: in
// every row the black is the gradient's darker end.
TEST(PictureAuto, ManyTonesAreDitheredOnlyWithoutTransparency) {
    const int width = 34, height = 10;
    std::vector<rgba> photo, icon;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto grey = static_cast<unsigned char>(x * 255 / (width - 1));
            photo.push_back({grey, grey, grey, 255});
            bool margin = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            icon.push_back(margin ? clear : rgba{grey, grey, grey, 255});
        }
    }
    converted dithered = convert_pixels(photo, width, height, picture_method::automatic);
    EXPECT_EQ(dithered.picture.pixels, convert_pixels(photo, width, height, picture_method::photo).picture.pixels);
    picture_choice choice = picture_choose({reinterpret_cast<const unsigned char*>(photo.data()), width, height, width * 4u});
    EXPECT_EQ(choice.method, picture_method::photo);

    converted cut = convert_pixels(icon, width, height, picture_method::automatic);
    int first_white = -1;
    for (int y = 1; y < height - 1; ++y) {
        auto row = cut.picture.pixels.begin() + y * width;
        int black = static_cast<int>(std::count(row, row + width, 1));
        EXPECT_TRUE(std::all_of(row + 1, row + 1 + black, [](uint8_t bit) { return bit == 1; })) << "row " << y;
        if (first_white < 0) first_white = black + 1;
        EXPECT_EQ(black + 1, first_white) << "row " << y;
    }
    EXPECT_GT(first_white, 1);
    EXPECT_LT(first_white, width - 1);
}

// The choice is the pixels' alone: the same image gives the same choice
// and bits whatever the threshold given, and whatever its rows' padding.
TEST(PictureAuto, TheChoiceIsThePixelsAlone) {
    std::vector<rgba> pixels = drawn({"........", ".cccccc.", ".cwwwwc.", ".cccccc.", "........"});
    converted first = convert_pixels(pixels, 8, 5, picture_method::automatic, 1);
    converted second = convert_pixels(pixels, 8, 5, picture_method::automatic, 255, 11);
    EXPECT_EQ(first.picture.pixels, second.picture.pixels);
}

// Otsu's split by its sums: three tones 0, 100 and 200, one pixel each,
// split as well below 100 as below 200, so every split from 1 to 200 is
// as good, and the middle one is taken; sums taken a grey off would tip
// it to the split below 200.
TEST(PictureAuto, EquallyGoodSplitsTakeTheirMiddle) {
    const std::vector<rgba> tones = {{0, 0, 0, 255}, {100, 100, 100, 255}, {200, 200, 200, 255}};
    picture_choice choice = picture_choose({reinterpret_cast<const unsigned char*>(tones.data()), 3, 1, 12});
    EXPECT_EQ(choice.method, picture_method::icon);
    EXPECT_EQ(choice.threshold, 100);
}
