// Whole conversions, checked by decoding the output independently.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_TRUE(convert(spaced_pbm(picture)) == from_plain) << "plain, a blank after each digit";
    // The same image as raw PBM, packed or through the per-pixel
    // operations, with or without its fill bits set, gives the very same bytes.
    for (bool fill_bits_set : {false, true}) {
        std::string raw = raw_pbm(picture, fill_bits_set);
        EXPECT_TRUE(convert(raw) == from_plain) << "raw, packed rows, fill bits " << fill_bits_set;
        EXPECT_TRUE(convert_by_pixels(raw) == from_plain) << "raw, pixel by pixel, fill bits " << fill_bits_set;
    }
}

TEST(Conversion, RandomImagesSurviveFromPlainAndRaw) {
    std::mt19937 random(20261215);
    for (int width = 0; width <= 70; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        expect_round_trip(random_image(width, static_cast<int>(random() % 6), random));
    }
    // Rows longer than 64 KiB packed (above 524288 pixels; 600001 here) are
    // read into a buffer that grows, plain and raw alike; narrower rows come
    // several to a read.
    for (auto size : {std::pair{1000, 3}, {4099, 2}, {24003, 2}, {3, 2000}, {65544, 1}, {262143, 3},
                      {300001, 2}, {600001, 2}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        expect_round_trip(random_image(size.first, size.second, random));
    }
}

TEST(Conversion, CutInputKeepsEveryWholeRowAndNamesTheCutOne) {
    // Narrow rows are read many at a time, rows wider than the read buffer
    // (600001 pixels) in growing parts, raw and plain alike. Wherever the
    // input ends, the header and every whole row come out, and nothing of
    // the cut row.
    std::mt19937 random(4);
    const int height = 40;
    for (int width : {3, 8, 21, 9000, 600001}) {
        image picture = random_image(width, height, random);
        for (bool raw : {true, false}) {
            std::string pbm = raw ? raw_pbm(picture) : plain_pbm(picture);
            size_t header = pbm.find('\n', 3) + 1;
            size_t row_size = (pbm.size() - header) / height;
            for (size_t cut : {header, header + 1, header + row_size, header + row_size * 17 + row_size / 2,
                               pbm.size() - 1}) {
                SCOPED_TRACE(std::string(raw ? "raw" : "plain") + ", width " + std::to_string(width) +
                             ", cut at " + std::to_string(cut));
                std::string kept = pbm.substr(header, cut - header);
                size_t pixels_kept = raw ? kept.size() / row_size * static_cast<size_t>(width)
                                         : static_cast<size_t>(std::count(kept.begin(), kept.end(), '0') +
                                                               std::count(kept.begin(), kept.end(), '1'));
                int whole_rows = static_cast<int>(pixels_kept / static_cast<size_t>(width));
                conversion got = convert_reporting(pbm.substr(0, cut));
                if (whole_rows < height) {
                    EXPECT_EQ(got.failure.substr(got.failure.find("image")),
                              "image data ends early, in row " + std::to_string(whole_rows + 1) + " of 40");
                }
                EXPECT_TRUE(got.bytes == encode_bitmap(first_rows(picture, whole_rows), height));
            }
        }
    }
}

// Sizes around every buffer's edge: the 64 KiB read of many rows (width 8,
// 65535 to 65537 rows), the first allocation of one row (rows of 65535 to
// 65537 bytes), and the plain writer's 64 KiB batch, filled to its last
// byte by lines of 2, 4, ..., 128 characters and by the sizes below. Bytes
// after the image are no rows of it. Run in the sanitizer build too, where
// a write past a buffer's end fails.
TEST(Conversion, BufferEdgesKeepEveryRowAndNothingAfter) {
    std::mt19937 random(65536);
    std::vector<std::pair<int, int>> sizes{{8, 65535}, {8, 65536}, {8, 65537}, {524280, 2}, {524288, 2},
                                           {524296, 2}, {142, 454}, {202, 322}, {534, 123}};
    for (int width : {1, 3, 7, 15, 31, 63, 127}) sizes.emplace_back(width, 65536 / (width + 1 + width / 70) + 3);
    const std::string trailing = "TRAILING";
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        image picture = random_image(width, height, random);
        std::string bitmap = encode_bitmap(picture, height);
        EXPECT_TRUE(convert(raw_pbm(picture) + trailing) == bitmap) << "pbm2wm, raw";
        conversion raw = convert_back_stream_reporting(stream_with(bitmap + trailing), false);
        EXPECT_EQ(raw.failure, "");
        EXPECT_TRUE(raw.bytes == raw_pbm(picture)) << "wm2pbm, raw";
        conversion plain = convert_back_stream_reporting(stream_with(bitmap + trailing), true);
        EXPECT_EQ(plain.failure, "");
        EXPECT_TRUE(plain.bytes == encode_pbm(picture, {pbm_layout::lines})) << "wm2pbm, plain";
    }
}

// Inputs that reach the edges of the plain reader's buffers, each compared
// with the per-pixel reference; the sanitizer build sees a copy that
// overlaps or a byte past a buffer.
TEST(Conversion, PlainEdgesMatchTheReference) {
    std::string spaced_then_packed = "P1 524328 1\n";
    for (int i = 0; i < 65480; ++i) spaced_then_packed += (i % 3 == 0) ? "1 " : "0 ";
    for (int i = 65480; i < 524328; ++i) spaced_then_packed += (i % 5 == 0) ? '1' : '0';
    const std::string inputs[] = {
        // The look-ahead refilled while the pairs it keeps overlap.
        "P1 10 1\n0 1 0 1 0 1 0 1 0 1\n",
        // Blank-separated digits for the first 64 KiB of one wide row, then
        // digits alone: the room kept for a run of windows.
        spaced_then_packed,
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 16));
        EXPECT_TRUE(convert(input) == convert_by_pixels(input));
    }
}

}  // namespace
