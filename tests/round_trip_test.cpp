// Whole conversions, checked by decoding the output independently.
#include "test_support.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

TEST(Conversion, TenByThreeGivesTwentyBytes) {
    const std::string plain = "P1\n10 3\n0000000000\n1111111111\n1010101010\n";
    const char* expected = "F1 00 40 BB 00 00 00 0A 00 00 00 03 00 01 FF FF 00 3F 55 7F";
    EXPECT_EQ(hex(convert(plain)), expected);
    EXPECT_EQ(hex(convert(std::string("P4\n10 3\n\x00\x00\xFF\xC0\xAA\x80", 14))), expected);
}

TEST(Conversion, EmptyImagesGiveTheHeaderAlone) {
    for (const char* pbm : {"P1 0 5\n", "P4 0 5\n", "P1 7 0\n", "P4 7 0\n", "P4 0 2147483647\n"}) {
        std::string bytes = convert(pbm);
        EXPECT_EQ(bytes.size(), 14u) << pbm;
        EXPECT_EQ(decode_bitmap(bytes).problem, "") << pbm;
    }
}

void expect_round_trip(const image& picture) {
    std::string from_plain = convert(plain_pbm(picture));
    decoded_bitmap decoded = decode_bitmap(from_plain);
    ASSERT_EQ(decoded.problem, "");
    EXPECT_EQ(decoded.depth, 1);
    EXPECT_EQ(decoded.picture.width, picture.width);
    EXPECT_EQ(decoded.picture.height, picture.height);
    EXPECT_TRUE(decoded.picture.pixels == picture.pixels);
    // The same image as raw PBM, through either path, with or without its
    // fill bits set, gives the very same bytes.
    for (bool fill_bits_set : {false, true}) {
        std::string raw = raw_pbm(picture, fill_bits_set);
        EXPECT_TRUE(convert(raw) == from_plain) << "raw, row path, fill bits " << fill_bits_set;
        EXPECT_TRUE(convert(raw, false) == from_plain) << "raw, pixel path, fill bits " << fill_bits_set;
    }
}

TEST(Conversion, RandomImagesSurviveFromPlainAndRaw) {
    std::mt19937 random(20261215);
    for (int width = 0; width <= 70; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        expect_round_trip(random_image(width, static_cast<int>(random() % 6), random));
    }
    // Rows longer than 64 KiB (pixels, or packed bytes) are read in growing
    // pieces; the first of these is the widest row read in a single batch.
    for (auto size : {std::pair{1000, 3}, {4099, 2}, {24003, 2}, {3, 2000}, {65544, 1}, {262143, 3},
                      {300001, 2}, {600001, 2}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        expect_round_trip(random_image(size.first, size.second, random));
    }
}

TEST(Conversion, TruncatedRawInputStopsAlikeOnBothPaths) {
    // Narrow rows are read many at a time; wherever the input ends, the rows
    // before it must come out and the message must name the same row.
    std::mt19937 random(4);
    for (int width : {3, 8, 21, 9000, 600001}) {
        std::string raw = raw_pbm(random_image(width, 40, random));
        size_t header = raw.size() - static_cast<size_t>((width + 7) / 8 * 40);
        for (size_t cut : {header, header + 1, raw.size() / 2, raw.size() - 1}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", cut at " + std::to_string(cut));
            conversion by_rows = convert_reporting(raw.substr(0, cut));
            conversion by_pixels = convert_reporting(raw.substr(0, cut), false);
            EXPECT_NE(by_rows.failure.find("image data ends early, in row"), std::string::npos) << by_rows.failure;
            EXPECT_EQ(by_rows.failure, by_pixels.failure);
            EXPECT_TRUE(by_rows.bytes == by_pixels.bytes);
        }
    }
}

}  // namespace
