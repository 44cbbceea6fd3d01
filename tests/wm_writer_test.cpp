// The bitmap writer against the byte examples of its format, and its
// inversion's paths against each other.
#include "pbm_plain_pack.h"
#include "test_support.h"
#include "wm_invert.h"
#include "wm_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

using namespace test_support;

namespace {

// Writes a header for width x 1, then the given pixels; returns the raster.
std::string raster_of(const std::vector<uint8_t>& pixels, int width) {
    return written_by_writer([&] {
               wm_write_header(1, width);
               for (uint8_t pixel : pixels) wm_add_pixel(pixel);
               wm_finish_raster();
           })
        .substr(14);
}

TEST(BitmapWriter, HeaderIsMagicWidthHeightDepthBigEndian) {
    std::string bytes = written_by_writer([] {
        wm_write_header(3, 10);
        wm_finish_raster();
    });
    EXPECT_EQ(hex(bytes), "F1 00 40 BB 00 00 00 0A 00 00 00 03 00 01");
}

TEST(BitmapWriter, PacksPixelsMostSignificantBitFirstWhiteAsOne) {
    struct example {
        std::vector<uint8_t> pixels;  // the row's pixels, then its white fill
        int width;
        const char* raster;
    };
    const uint8_t B = 1, W = 0;
    const example examples[] = {
        {{B, W, W, W, W, W, W, W}, 1, "7F"},
        {{W, W, W, W, W, W, W, W}, 1, "FF"},
        {{W, B, W, B, W, B, W, B}, 8, "AA"},
        {{B, B, B, B, B, B, B, B, B, W, W, W, W, W, W, W}, 9, "00 7F"},
        {{255, 128, 2, W, W, W, W, W}, 3, "1F"},  // any non-zero value is black
        {{}, 0, ""},                              // nothing held, nothing written
    };
    for (const auto& row : examples) {
        EXPECT_EQ(hex(raster_of(row.pixels, row.width)), row.raster) << "width " << row.width;
    }
}

TEST(BitmapWriter, CompletedByteWaitsForNextPixelOrFinish) {
    std::vector<size_t> sizes;
    FILE* output = stream_with("");
    written_by_writer([&] {
        wm_set_output(output);
        wm_write_header(1, 8);
        for (int i = 0; i < 8; ++i) wm_add_pixel(0);
        sizes.push_back(read_all(output).size());
        wm_finish_raster();
        sizes.push_back(read_all(output).size());
        wm_finish_raster();  // a second finish finds nothing held
        sizes.push_back(read_all(output).size());
    });
    fclose(output);
    EXPECT_EQ(sizes, (std::vector<size_t>{14, 15, 15}));
}

// Pixels as wm_add_pixel takes them from packed PBM bits.
std::vector<uint8_t> unpack(const std::string& bits, int width) {
    std::vector<uint8_t> pixels;
    for (int x = 0; x < width; ++x) pixels.push_back((static_cast<uint8_t>(bits[static_cast<size_t>(x / 8)]) >> (7 - x % 8)) & 1);
    return pixels;
}

// rows copies of one packed row, handed over pixel by pixel (rows_per_call
// 0), or in calls of rows_per_call packed rows.
std::string written_rows(const std::string& bits, int width, int rows, int rows_per_call) {
    std::string stacked;
    for (int row = 0; row < rows; ++row) stacked += bits;
    const auto* packed = reinterpret_cast<const unsigned char*>(stacked.data());
    return written_by_writer([&] {
        wm_write_header(rows, width);
        for (int row = 0; row < rows && rows_per_call == 0; ++row) {
            for (uint8_t pixel : unpack(bits, width)) wm_add_pixel(pixel);
            for (int fill = (8 - width % 8) % 8; fill > 0; --fill) wm_add_pixel(0);
        }
        for (int row = 0; rows_per_call > 0 && row < rows; row += rows_per_call) {
            int count = rows - row < rows_per_call ? rows - row : rows_per_call;
            wm_add_rows_packed(packed + static_cast<size_t>(row) * bits.size(), width, count);
        }
        wm_finish_raster();
    });
}

TEST(BitmapWriter, RowsOfPixelsAndPackedRowsGiveTheBytesOfTheirPixelsAndFill) {
    std::mt19937 random(7);
    for (int width : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 70, 8191 * 8 + 3, 8192 * 8, 8193 * 8 + 1}) {
        std::string bits;
        for (int i = 0; i < (width + 7) / 8; ++i) bits += static_cast<char>(random());  // fill bits set too
        for (int rows : {1, 3, 2500}) {
            if (rows * width > 200000) continue;  // many rows matter for narrow ones
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(rows) + " rows");
            std::string expected = written_rows(bits, width, rows, 0);
            EXPECT_TRUE(written_rows(bits, width, rows, 1) == expected);
            EXPECT_TRUE(written_rows(bits, width, rows, 7) == expected);
            EXPECT_TRUE(written_rows(bits, width, rows, rows) == expected);
        }
    }
}

TEST(BitmapWriter, ManyRowsInOneCallAllGetTheirWhiteFill) {
    // More than 64 KiB of rows in one call, all black, fill bits black
    // too: every row of the bitmap must end in white. At 2 bytes a row
    // (narrow) and at 32 (wide) a row ends on a batch's last byte; at 3 and
    // 17 rows straddle batches. The narrow rows' fill mask is as long as a
    // batch, however many rows a call brings (200,000 of 3 bytes; 65,536
    // of 1 byte reach its last byte).
    const std::pair<int, int> sizes[] = {{10, 35005}, {20, 23338}, {130, 4122}, {250, 2192}, {20, 200000}, {7, 65536}};
    for (const auto& size : sizes) {
        int width = size.first;
        int rows = size.second;
        int stride = (width + 7) / 8;
        std::string black(static_cast<size_t>(stride) * static_cast<size_t>(rows), '\xFF');
        std::string bitmap = written_by_writer([&] {
            wm_write_header(rows, width);
            wm_add_rows_packed(reinterpret_cast<const unsigned char*>(black.data()), width, rows);
            wm_finish_raster();
        });
        decoded_bitmap decoded = decode_bitmap(bitmap);
        EXPECT_EQ(decoded.problem, "") << "width " << width;
        EXPECT_EQ(decoded.picture.pixels, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(rows), 1))
            << "width " << width;
    }
}

TEST(BitmapWriter, NoRowsWriteNothing) {
    const unsigned char rows[3] = {0x00, 0x5A, 0xA5};
    std::string bitmap = written_by_writer([&] {
        wm_write_header(2, 8);
        wm_add_rows_packed(rows + 1, 8, 0);
        wm_add_rows_packed(rows + 1, 8, 2);
        wm_add_rows_packed(rows + 1, 8, 0);
        wm_finish_raster();
    });
    EXPECT_EQ(hex(bitmap.substr(14)), "A5 5A");
}

TEST(BitmapWriter, FailedHeaderWriteIsAWriteError) {
    FILE* read_only = read_only_stream();
    wm_set_output(read_only);
    std::string message = failure_of([] { wm_write_header(1, 1); });
    EXPECT_EQ(message.rfind("write error", 0), 0u) << message;
    wm_set_output(nullptr);
    fclose(read_only);
}

// Each of the header's 14 bytes, its write failing alone: the header
// never arrives cut without a write error.
TEST(BitmapWriter, AHeaderByteThatFailsIsAWriteError) {
    install_throwing_error_handler();
    for (int failing = 1; failing <= 14; ++failing) {
        FILE* output = output_failing_at_byte(failing, ENOSPC);
        wm_set_output(output);
        EXPECT_EQ(failure_of([] { wm_write_header(3, 10); }), std::string("write error: ") + strerror(ENOSPC))
            << "byte " << failing;
        wm_set_output(nullptr);
        fclose(output);
    }
}

TEST(BitmapWriter, FailedRasterWriteStopsTheRunAtOnce) {
    // 100000 raster bytes into a stream that fails every write: the run must
    // end when stdio first passes them on, not after the last pixel.
    const int width = 800000;
    std::vector<unsigned char> row(width / 8, 0x55);
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed rows" : "pixel by pixel");
        FILE* read_only = read_only_stream();
        bool finished = false;
        std::string message;
        written_by_writer([&] {
            wm_write_header(1, width);
            wm_set_output(read_only);
            message = failure_of([&] {
                if (packed) {
                    wm_add_rows_packed(row.data(), width, 1);
                } else {
                    for (int x = 0; x < width; ++x) wm_add_pixel(static_cast<uint8_t>(x & 1));
                }
                finished = true;
            });
        });
        EXPECT_FALSE(finished);
        EXPECT_EQ(message.rfind("write error", 0), 0u) << message;
        fclose(read_only);
    }
}

TEST(BitmapWriter, FailedWriteOfASmallRasterIsStillAWriteError) {
    // Two bytes may wait in stdio's buffer until the final flush; a failure
    // there is a write error all the same.
    FILE* read_only = read_only_stream();
    std::string message;
    written_by_writer([&] {
        wm_write_header(1, 16);
        wm_set_output(read_only);
        message = failure_of([] {
            for (int i = 0; i < 16; ++i) wm_add_pixel(0);
            wm_finish_raster();
            wm_flush_output();
        });
    });
    EXPECT_EQ(message.rfind("write error", 0), 0u) << message;
    fclose(read_only);
}

TEST(BitmapWriter, PackedRowsAfterPixelsThatEndNoByteAreRefused) {
    install_throwing_error_handler();
    const unsigned char row[1] = {0x5A};
    std::string message;
    written_by_writer([&] {
        wm_write_header(1, 8);
        for (int i = 0; i < 3; ++i) wm_add_pixel(0);
        message = failure_of([&] { wm_add_rows_packed(row, 8, 1); });
    });
    EXPECT_EQ(message, "packed rows must start on a byte boundary");
}


// On x86 the inversion has two paths, SSE2's and the portable one: each
// against the byte-by-byte complement, at every length to past a 64-byte
// turn and every alignment of both buffers, in place too, the bytes around
// left as they were.
TEST(BitmapInversion, Sse2AndPortableInvertEveryLengthAndOffsetAlike) {
#if defined(PBM2WM_HAVE_SSE2) || defined(PBM2WM_SSE2_CHOSEN_AT_START)
    if (!pbm_plain_use_simd(true)) GTEST_SKIP() << "the processor has no SSE2";
    struct path {
        const char* name;
        void (*invert)(unsigned char*, const unsigned char*, size_t);
    };
    const path paths[] = {{"portable", wm_invert_bytes_portable}, {"SSE2", wm_invert_bytes_sse2}};
    std::mt19937 random(21);
    std::vector<unsigned char> source(128), expected(128), got(128);
    for (auto& byte : source) byte = static_cast<unsigned char>(random());
    for (const path& each : paths) {
        for (size_t length = 0; length <= 70; ++length) {
            for (size_t from = 0; from < 16; ++from) {
                for (size_t to = 0; to < 16; ++to) {
                    SCOPED_TRACE(std::string(each.name) + ", " + std::to_string(length) + " bytes from " +
                                 std::to_string(from) + " to " + std::to_string(to));
                    got.assign(128, 0x5A);
                    expected = got;
                    for (size_t i = 0; i < length; ++i) expected[to + i] = static_cast<unsigned char>(~source[from + i]);
                    each.invert(got.data() + to, source.data() + from, length);
                    ASSERT_TRUE(got == expected);
                }
            }
            std::vector<unsigned char> in_place(source.begin(), source.begin() + static_cast<long>(length));
            each.invert(in_place.data(), in_place.data(), length);
            for (size_t i = 0; i < length; ++i) ASSERT_EQ(in_place[i], static_cast<unsigned char>(~source[i])) << each.name;
        }
    }
#else
    GTEST_SKIP() << "one inversion in this build";
#endif
}

// The conversions both ways under the portable choice and the SIMD one:
// raw rows wide (the plain inversion) and narrow (the inversion with its
// fill mask), and bitmaps read back.
TEST(BitmapInversion, ConversionsUnderThePortableChoiceEqualTheSimdOnes) {
    if (!pbm_plain_use_simd(true)) GTEST_SKIP() << "no SIMD that runs here";
#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
    // The one switch sets the inversion's choice too, or this compares SSE2 with itself.
    pbm_plain_use_simd(false);
    EXPECT_FALSE(pm_sse2_chosen());
    pbm_plain_use_simd(true);
    EXPECT_TRUE(pm_sse2_chosen());
#endif
    std::mt19937 random(22);
    for (auto [width, height] : {std::pair{2403, 40}, {20, 4000}, {127, 300}, {1, 70}, {130, 9}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        image picture = random_image(width, height, random);
        std::string pbm = raw_pbm(picture, true);
        conversion simd = convert_reporting(pbm);
        std::string bitmap = encode_bitmap(picture, height);
        conversion simd_back = convert_back_stream_reporting(stream_with(bitmap), false);
        pbm_plain_use_simd(false);
        conversion portable = convert_reporting(pbm);
        conversion portable_back = convert_back_stream_reporting(stream_with(bitmap), false);
        pbm_plain_use_simd(true);
        EXPECT_EQ(portable.failure, "");
        EXPECT_TRUE(portable.bytes == simd.bytes);
        EXPECT_TRUE(simd.bytes == bitmap);
        EXPECT_EQ(portable_back.failure, "");
        EXPECT_TRUE(portable_back.bytes == simd_back.bytes);
        EXPECT_TRUE(simd_back.bytes == raw_pbm(picture));
    }
}

}  // namespace
