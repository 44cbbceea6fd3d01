// The plain raster packer against the per-pixel reference: random plain
// rasters with every kind of whitespace, CR LF, comments, bad bytes and
// cuts, shifted through every alignment of the 16-character windows and
// across the 64 KiB chunk refills, converted with the SIMD classifier (where
// the build has it) and the portable one. Same bytes out, same message.
#include "pbm_plain_classify.h"
#include "pbm_plain_pack.h"
#include "ravlin.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace test_support;

namespace {

// A random picture in a random plain layout: digits in lines of 70, digits
// and blanks, or anything PBM allows between digits, after offset blanks.
std::string random_plain(std::mt19937& random, int width, int height, int offset, int bad_byte_odds) {
    image picture = random_image(width, height, random);
    const pbm_layout::kind_of kinds[] = {pbm_layout::lines, pbm_layout::spaced, pbm_layout::random};
    return encode_pbm(picture, {kinds[random() % 3], &random, bad_byte_odds, offset});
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

// The choices to test under, each taken when chosen (else the portable
// classifier would go untested where the SIMD one runs).
std::vector<bool> classifiers() {
    std::vector<bool> each{false};
    if (pbm_plain_use_simd(true)) each.push_back(true);
    for (bool simd : each) {
        pbm_plain_use_simd(simd);
        EXPECT_EQ(pbm_plain_simd_chosen(), simd);
    }
    pbm_plain_use_simd(true);
    return each;
}

// Every byte value at every position of a window, in a window of digits
// and in one of whitespace: the masks must say what the library's own
// definitions say of that byte, and nothing of the others.
template <typename classifier>
void expect_classifier_agrees_with_the_library(const char* name) {
    SCOPED_TRACE(name);
    for (const char* background : {"0110100110010110", "                "}) {
        for (int position = 0; position < 16; ++position) {
            for (int byte = 0; byte < 256; ++byte) {
                unsigned char window[16];
                memcpy(window, background, 16);
                window[position] = static_cast<unsigned char>(byte);
                unsigned digits = 0, values = 0, whitespace = 0;
                for (int i = 0; i < 16; ++i) {
                    if (window[i] == '0' || window[i] == '1') digits |= 1u << i;
                    if (window[i] & 1) values |= 1u << (15 - i);
                    if (pbm_is_whitespace(window[i])) whitespace |= 1u << i;
                }
                pbm_plain::digit_masks masks = classifier::digits(window);
                ASSERT_EQ(masks.digits, digits) << "byte " << byte << " at " << position;
                ASSERT_EQ(masks.values, values) << "byte " << byte << " at " << position;
                ASSERT_EQ(classifier::whitespace(window), whitespace) << "byte " << byte << " at " << position;
            }
        }
    }
    // Pairs: 16 digits each followed by whitespace (blanks alone, as most
    // producers write them, or blanks and line ends), one byte changed.
    for (int position = 0; position < 64; ++position) {
        for (int byte = 0; byte < 256; ++byte) {
            bool blanks_alone = position >= 32;
            unsigned char characters[32];
            for (int i = 0; i < 32; i += 2) {
                characters[i] = static_cast<unsigned char>(i % 6 == 0 ? '1' : '0');
                characters[i + 1] = static_cast<unsigned char>(i % 4 == 0 || blanks_alone ? ' ' : '\n');
            }
            characters[position % 32] = static_cast<unsigned char>(byte);
            bool pairs = true;
            unsigned values = 0;
            for (int i = 0; i < 32; i += 2) {
                pairs = pairs && (characters[i] == '0' || characters[i] == '1') && pbm_is_whitespace(characters[i + 1]);
                if (characters[i] & 1) values |= 1u << (15 - i / 2);
            }
            unsigned got = 0;
            ASSERT_EQ(classifier::pairs(characters, &got), pairs) << "byte " << byte << " at " << position;
            if (pairs) {
                ASSERT_EQ(got, values) << "byte " << byte << " at " << position;
            }
        }
    }
}

TEST(PlainPacker, ClassifiersAgreeWithTheLibraryOnEveryByteAtEveryPosition) {
    expect_classifier_agrees_with_the_library<pbm_plain::portable_classifier>("portable");
#if defined(PBM2WM_HAVE_SSE2) || defined(PBM2WM_SSE2_CHOSEN_AT_START)
    // Where the processor has it (a 32-bit x86 build asks).
    if (pbm_plain_use_simd(true)) expect_classifier_agrees_with_the_library<pbm_plain::sse2_classifier>("SSE2");
#endif
#if defined(PBM2WM_HAVE_NEON)
    expect_classifier_agrees_with_the_library<pbm_plain::neon_classifier>("NEON");
#endif
}

#if defined(__i386__) || defined(__x86_64__)
TEST(PlainPacker, OnX86TheSse2ClassifierIsChosenWhereTheProcessorHasIt) {
    // The compiler's own reading of cpuid, against the library's.
    __builtin_cpu_init();
#if defined(PBM2WM_SIMD)
    bool expected = __builtin_cpu_supports("sse2") != 0;
#else
    bool expected = false;
#endif
    EXPECT_EQ(pbm_plain_use_simd(true), expected);
}
#endif

TEST(PlainPacker, RandomRastersAtEveryAlignmentMatchTheReference) {
    std::mt19937 random(1412);
    for (bool simd : classifiers()) {
        for (int offset = 0; offset < 16; ++offset) {
            for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 70, 129}) {
                int height = 1 + static_cast<int>(random() % 6);
                std::string pbm = random_plain(random, width, height, offset, width % 2 ? 0 : 200);
                SCOPED_TRACE((simd ? "SIMD, " : "portable, ") + std::to_string(width) + " x " +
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
                SCOPED_TRACE((simd ? "SIMD, " : "portable, ") + std::to_string(size.first) + " x " +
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

TEST(PlainPacker, RowsRunningIntoEachOtherMatchTheReference) {
    // No whitespace between rows: every digit of the raster in one run,
    // after offset blanks, so that runs cross the 16- and 32-character
    // windows at every alignment and rows end inside windows.
    std::mt19937 random(31);
    for (int width : {1, 7, 15, 16, 17, 20, 31, 32, 33, 48, 65}) {
        image picture = random_image(width, 5, random);
        for (int offset = 0; offset < 33; ++offset) {
            std::string pbm = "P1 " + std::to_string(width) + " 5\n" + std::string(static_cast<size_t>(offset), ' ');
            for (uint8_t pixel : picture.pixels) pbm += static_cast<char>('0' + pixel);
            SCOPED_TRACE("width " + std::to_string(width) + ", offset " + std::to_string(offset));
            for (bool simd : classifiers()) expect_same_as_reference(pbm, simd);
            EXPECT_EQ(decode_bitmap(convert(pbm)).picture.pixels, picture.pixels);
        }
    }
    EXPECT_EQ(hex(convert("P1 20 2\n1100110011001100110000110011001100110011")),
              hex(encode_bitmap({20, 2, {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
                                         0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}},
                                2)));
}

TEST(PlainPacker, RowsStartingWithBlanksBeforePairsMatchThePicture) {
    // Each row's first window starts with blanks, so that no run of digits
    // or pairs starts it: nothing is taken from it at once (an empty run
    // would be a shift by 64, which UBSan stops), and the pairs after the
    // blanks are.
    std::string pbm = "P1\n16 4\n";
    image picture{16, 4, {}};
    for (int row = 0; row < 4; ++row) {
        pbm += "   ";
        for (int column = 0; column < 16; ++column) {
            auto pixel = static_cast<uint8_t>((column + row) % 2);
            picture.pixels.push_back(pixel);
            pbm += std::string(1, static_cast<char>('0' + pixel)) + " ";
        }
        pbm += "\n";
    }
    for (bool simd : classifiers()) {
        SCOPED_TRACE(simd ? "SIMD" : "portable");
        pbm_plain_use_simd(simd);
        std::string bitmap = convert(pbm);
        pbm_plain_use_simd(true);
        EXPECT_EQ(decode_bitmap(bitmap).picture.pixels, picture.pixels);
    }
}

TEST(PlainPacker, AnImageOfFourBillionPixelsCountsItsRowsIn64Bits) {
    // 65536 x 65536 is 2^32 pixels: the first row, then the input ends.
    std::mt19937 random(65);
    image row = random_image(65536, 1, random);
    std::string pbm = encode_pbm(row, {pbm_layout::lines}, 65536);
    for (bool simd : classifiers()) {
        pbm_plain_use_simd(simd);
        conversion cut = convert_reporting(pbm);
        pbm_plain_use_simd(true);
        EXPECT_EQ(cut.failure, "input: image data ends early, in row 2 of 65536") << "simd " << simd;
        EXPECT_TRUE(cut.bytes == encode_bitmap(row, 65536)) << "simd " << simd << ": " << cut.bytes.size() << " bytes";
    }
}

TEST(PlainPacker, AReadThatFailsInTheHeaderLeavesNoOutputAndReadsNothingMore) {
    const std::string read_error = read_error_of(EAGAIN);
    // A byte a read; the failing read is any of the header's, or the first
    // after it, before any digit.
    for (std::string header : {"P1 3 2\n", "P1\n3 2\n\n  ", "P1 3 2 # a comment\n\t"}) {
        for (int failing = 1; failing <= static_cast<int>(header.size()) + 1; ++failing) {
            int reads_after = 0;
            conversion cut =
                convert_stream_reporting(stream_failing(header + "010\n101\n", {1, failing, EAGAIN, false, &reads_after}));
            EXPECT_EQ(cut.failure, read_error) << hex(header) << ", read " << failing;
            EXPECT_EQ(cut.bytes, "") << hex(header) << ", read " << failing;
            EXPECT_EQ(reads_after, 0) << hex(header) << ", read " << failing;
        }
    }
}

}  // namespace
