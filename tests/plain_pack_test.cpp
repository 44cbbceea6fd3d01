// The plain raster packer against the per-pixel reference: random plain
// rasters with every kind of whitespace, CR LF, comments, bad bytes and
// cuts, shifted through every alignment of the 16-character windows and
// across the 64 KiB chunk refills, converted with the SSE2 classifier (where
// the build has it) and the portable one. Same bytes out, same message.
#include "pbm_plain_pack.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// What may stand between two digits, most often nothing or a blank.
std::string random_separator(std::mt19937& random, int bad_byte_odds) {
    static const char* const separators[] = {"", "", "", "", " ", " ", " ", "\n", "\r\n", "\t", "\v", "\f", "\r",
                                             "  ", "# a comment\n", "#\r", "#01 10\r\n", " \n",
                                             "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r", "                 \n"};
    if (bad_byte_odds > 0 && random() % static_cast<unsigned>(bad_byte_odds) == 0) {
        static const char bad[] = {'2', 'x', '\0', '\x7F', '\xFF', '/', '@'};
        return std::string(1, bad[random() % sizeof bad]);
    }
    return separators[random() % (sizeof separators / sizeof separators[0])];
}

std::string random_plain(std::mt19937& random, int width, int height, int offset, int bad_byte_odds) {
    std::string text = "P1\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + std::string(static_cast<size_t>(offset), ' ');
    // Layouts: digits packed, digits and blanks, or anything at all.
    auto layout = random() % 3;
    for (long pixel = 0; pixel < static_cast<long>(width) * height; ++pixel) {
        text += random() % 2 ? '1' : '0';
        if (layout == 0 && (pixel + 1) % 70 != 0) continue;
        if (layout == 1) {
            text += (pixel + 1) % 35 == 0 ? '\n' : ' ';
            continue;
        }
        text += random_separator(random, bad_byte_odds);
    }
    return text;
}

void expect_same_as_reference(const std::string& pbm, bool simd) {
    conversion reference = convert_by_pixels_reporting(pbm);
    pbm_plain_use_simd(simd);
    conversion packed = convert_reporting(pbm);
    pbm_plain_use_simd(true);
    EXPECT_EQ(packed.failure, reference.failure);
    EXPECT_TRUE(packed.bytes == reference.bytes) << hex(packed.bytes.substr(0, 40)) << " vs "
                                                 << hex(reference.bytes.substr(0, 40));
}

std::vector<bool> classifiers() {
    std::vector<bool> each{false};
    if (pbm_plain_use_simd(true)) each.push_back(true);
    return each;
}

TEST(PlainPacker, RandomRastersAtEveryAlignmentMatchTheReference) {
    std::mt19937 random(1412);
    for (bool simd : classifiers()) {
        for (int offset = 0; offset < 16; ++offset) {
            for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 70, 129}) {
                int height = 1 + static_cast<int>(random() % 6);
                std::string pbm = random_plain(random, width, height, offset, width % 2 ? 0 : 200);
                SCOPED_TRACE((simd ? "SSE2, " : "portable, ") + std::to_string(width) + " x " +
                             std::to_string(height) + ", offset " + std::to_string(offset));
                expect_same_as_reference(pbm, simd);
                // Cut anywhere: the whole rows, and the row the message names.
                expect_same_as_reference(pbm.substr(0, pbm.size() - 1 - random() % (pbm.size() / 2)), simd);
            }
        }
    }
}

TEST(PlainPacker, ChunkRefillsMatchTheReference) {
    // Rasters of more than 64 KiB of characters, so that chunks are refilled
    // mid-row and mid-window, a comment runs across a refill, and a row
    // wider than the first buffer grows as it fills.
    std::mt19937 random(77);
    for (bool simd : classifiers()) {
        for (int offset : {0, 5, 13}) {
            for (auto size : {std::pair{70, 3000}, {9000, 20}, {600001, 1}}) {
                SCOPED_TRACE((simd ? "SSE2, " : "portable, ") + std::to_string(size.first) + " x " +
                             std::to_string(size.second) + ", offset " + std::to_string(offset));
                std::string pbm = random_plain(random, size.first, size.second, offset, 0);
                size_t header = pbm.find('\n', 3) + 1;
                std::string with_comment = pbm;
                with_comment.insert(header + (1 << 16) - 3 - static_cast<size_t>(offset), "# across the refill\n");
                expect_same_as_reference(pbm, simd);
                expect_same_as_reference(with_comment, simd);
                expect_same_as_reference(pbm.substr(0, pbm.size() * 2 / 3), simd);
                std::string bad = pbm;
                bad[header + 100000] = 'x';
                expect_same_as_reference(bad, simd);
            }
        }
    }
}

}  // namespace
