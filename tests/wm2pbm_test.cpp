// The reverse filter: bitmaps read back to PBM, and round trips through
// both programs, checked against the tests' own encoders.
#include "convert_wm.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// What wm2pbm writes for these bitmap bytes, and the message of the
// failure that ended it, if any.
conversion convert_back_reporting(const std::string& bitmap, bool plain) {
    return convert_back_stream_reporting(stream_with(bitmap), plain);
}

// Turns a reported failure back into an exception, so a test that expects a whole conversion stops
// with its message instead of comparing partial output.
std::string convert_back(const std::string& bitmap, bool plain) {
    conversion result = convert_back_reporting(bitmap, plain);
    if (!result.failure.empty()) throw pm_failure(result.failure);
    return result.bytes;
}

TEST(ReverseConversion, TenByThreeReadsBackToItsPbm) {
    // After the 14 header bytes each row takes two bytes. A set bit is white here but black in
    // PBM, so row three, 55 7F, inverts to AA 80: ten alternating pixels, then six fill bits at 0.
    const std::string bitmap = bytes_from_hex("F1 00 40 BB 00 00 00 0A 00 00 00 03 00 01 FF FF 00 3F 55 7F");
    // The explicit length 14 (8 header bytes, 6 of raster) is needed because the raster holds zero
    // bytes, which would otherwise end the string early.
    EXPECT_EQ(hex(convert_back(bitmap, false)), hex(std::string("P4\n10 3\n\x00\x00\xFF\xC0\xAA\x80", 14)));
    EXPECT_EQ(convert_back(bitmap, true), "P1\n10 3\n0000000000\n1111111111\n1010101010\n");
}

TEST(ReverseConversion, RoundTripsThroughBothProgramsKeepEveryPixel) {
    std::mt19937 random(11);
    std::vector<std::pair<int, int>> sizes;
    // Every remainder of width modulo 8 occurs, as does width 0; heights run from 0 to 4.
    for (int width = 0; width <= 70; ++width) sizes.emplace_back(width, static_cast<int>(random() % 5));
    for (auto size : {std::pair{141, 3}, {24003, 2}, {3, 3000}, {600001, 2}}) sizes.push_back(size);
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        image picture = random_image(width, height, random);
        // PBM -> bitmap -> PBM: the canonical raw PBM, fill bits 0, whatever
        // the fill bits of the first.
        std::string bitmap = convert(raw_pbm(picture, true));
        EXPECT_TRUE(convert_back(bitmap, false) == raw_pbm(picture));
        // Bitmap -> PBM -> bitmap: the same bitmap, through raw and plain PBM.
        ASSERT_TRUE(bitmap == encode_bitmap(picture, height));
        std::string plain = convert_back(bitmap, true);
        EXPECT_TRUE(plain == encode_pbm(picture, {pbm_layout::lines}));
        EXPECT_TRUE(convert(plain) == bitmap);
    }
}

TEST(ReverseConversion, CutRasterKeepsThePbmHeaderAndEveryWholeRow) {
    std::mt19937 random(12);
    for (int width : {5, 16, 600001}) {
        image picture = random_image(width, 4, random);
        std::string bitmap = encode_bitmap(picture, 4);
        size_t stride = static_cast<size_t>((width + 7) / 8);
        for (int whole_rows : {0, 2}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(whole_rows) + " whole rows");
            // Header, whole rows, then half a row. At width 5 the stride is 1 and the half is 0
            // bytes, so the data ends exactly between rows; at width 16 one byte of the next row
            // is left over.
            size_t cut = 14 + static_cast<size_t>(whole_rows) * stride + stride / 2;
            conversion got = convert_back_reporting(bitmap.substr(0, cut), false);
            EXPECT_EQ(got.failure, "input: image data ends early, in row " + std::to_string(whole_rows + 1) + " of 4");
            // The PBM header still announces 4 rows, since it is written before the raster turns
            // out to be short.
            EXPECT_TRUE(got.bytes == encode_pbm(first_rows(picture, whole_rows), {pbm_layout::raw}, 4));
        }
    }
}

TEST(ReverseConversion, HeadersCutShortOrOfAnotherDepthLeaveNoOutput) {
    const std::string header = bytes_from_hex("F1 00 40 BB 00 00 00 0A 00 00 00 03 00 01");
    struct example {
        std::string bitmap;
        std::string message;
    };
    std::vector<example> examples{{"", "input: input is empty, not a CMU window manager bitmap"}};
    // Lengths 1 to 13: even a header lacking only its last byte must be refused.
    for (size_t length = 1; length < header.size(); ++length) {
        examples.push_back({header.substr(0, length), "input: bitmap header is truncated"});
    }
    // 256 is depth 1 with its bytes swapped and has its own message; 65535 is reported as -1, the
    // depth being shown as a signed 16-bit number.
    for (int depth : {0, 2, 8, 256, 65535}) {
        std::string bitmap = header.substr(0, 12) + static_cast<char>(depth >> 8) + static_cast<char>(depth & 0xFF);
        // Six raster bytes are all that 10 x 3 needs, so only the depth can cause the failure.
        examples.push_back({bitmap + std::string(6, '\xFF'),
                            depth == 256 ? "input: bitmap depth with its bytes swapped (01 00), as a little-endian "
                                           "writer leaves it; the format is big-endian"
                                         : "input: bitmap depth is " + std::to_string(static_cast<int16_t>(depth)) +
                                               "; only depth 1 (black and white) can be converted"});
    }
    for (const auto& each : examples) {
        conversion got = convert_back_reporting(each.bitmap, false);
        EXPECT_EQ(got.failure, each.message) << hex(each.bitmap);
        EXPECT_EQ(got.bytes, "") << hex(each.bitmap);
    }
}

TEST(ReverseConversion, BlackFillBitsBecomeZeroInEveryRow) {
    std::mt19937 random(13);
    for (int width = 1; width <= 17; ++width) {
        for (int height = 1; height <= 3; ++height) {
            image picture = random_image(width, height, random);
            std::string bitmap = encode_bitmap(picture, height);
            // Every row's fill bits black, the last row's too.
            size_t stride = static_cast<size_t>((width + 7) / 8);
            // Starts at the last byte of the first row and steps a row at a time: offsets 15, 17
            // and 19 for 10 x 3.
            for (size_t end = 14 + stride - 1; end < bitmap.size(); end += stride) {
                // Width 10 has 6 fill bits, so the mask 3F clears the low six to black. The outer
                // % 8 gives width 8 an empty mask; without it the shift by 8 would clear eight
                // real pixels.
                bitmap[end] = static_cast<char>(bitmap[end] & ~((1 << ((8 - width % 8) % 8)) - 1));
            }
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            EXPECT_EQ(hex(convert_back(bitmap, false)), hex(raw_pbm(picture)));
            EXPECT_EQ(convert_back(bitmap, true), encode_pbm(picture, {pbm_layout::lines}));
        }
    }
}

}  // namespace
