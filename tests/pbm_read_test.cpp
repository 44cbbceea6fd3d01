// The PBM reader: header and raster syntax, and every rejection.
#include "ravlin.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

struct header {
    int width = -1;
    int height = -1;
    int format = 0;
};

header read_header(FILE* stream) {
    install_throwing_error_handler();
    header result;
    pbm_readpbminit(stream, &result.width, &result.height, &result.format);
    return result;
}

// The message of the failure that reading the header and every row gives.
std::string failure_reading(const std::string& bytes) {
    FILE* stream = stream_with(bytes);
    std::string message = failure_of([&] {
        header image = read_header(stream);
        std::vector<unsigned char> row(static_cast<size_t>(image.width) + 1);
        for (int y = 0; y < image.height; ++y) pbm_readpbmrow(stream, row.data(), image.width, image.format);
    });
    // A failure closed the stream already: it is the library's.
    if (message.empty()) pm_close(stream);
    return message.empty() ? "(no failure)" : message;
}

TEST(PbmHeader, AcceptsPublishedSyntax) {
    struct example {
        const char* bytes;
        int width, height;
        bool raw;
    };
    const example examples[] = {
        {"P1 3 2 ", 3, 2, false},
        {"P4\n3 2\n", 3, 2, true},
        {"P1\t\v\f\r\n3\n\n2\n", 3, 2, false},
        {"P1# after the magic\n3 2\n", 3, 2, false},
        {"P4\n# a comment\n# and another\n3 # mid-header\n2\n", 3, 2, true},
        {"P4 0 0\n", 0, 0, true},
        {"P1 00017 0010\n", 17, 10, false},
        {"P4 2147483640 2147483647\n", 2147483640, 2147483647, true},
    };
    for (const auto& each : examples) {
        FILE* stream = stream_with(each.bytes);
        header got = read_header(stream);
        EXPECT_EQ(got.width, each.width) << each.bytes;
        EXPECT_EQ(got.height, each.height) << each.bytes;
        EXPECT_EQ(pbm_format_is_raw(got.format), each.raw) << each.bytes;
        pm_close(stream);
    }
}

TEST(PbmHeader, RawRasterStartsAfterOneWhitespaceOrAComment) {
    // The raster bytes here are whitespace and "#" themselves: a reader that
    // skipped more than the one separator would read the wrong row.
    struct example {
        std::string bytes;
        const char* row;
    };
    const example examples[] = {
        {std::string("P4 16 1\n\n\x0A"), "0000101000001010"},
        {std::string("P4 16 1 # "), "0010001100100000"},
        {std::string("P4 16 1#\r\t\x0D"), "0000100100001101"},
    };
    for (const auto& each : examples) {
        FILE* stream = stream_with(each.bytes);
        header got = read_header(stream);
        unsigned char row[16];
        pbm_readpbmrow(stream, row, 16, got.format);
        std::string pixels;
        for (unsigned char pixel : row) pixels += static_cast<char>('0' + pixel);
        EXPECT_EQ(pixels, each.row) << hex(each.bytes);
        pm_close(stream);
    }
}

TEST(PbmRaster, PlainDigitsWithOrWithoutWhitespaceAndCommentsBeforeThem) {
    FILE* stream = stream_with("P1\n5 2\n# drawn by hand\n1 0 1 1 0\n\t01\r\n1\n1\n0 P1 1 1 1");
    header got = read_header(stream);
    unsigned char row[5];
    pbm_readpbmrow(stream, row, 5, got.format);
    EXPECT_EQ(std::string(row, row + 5), std::string("\1\0\1\1\0", 5));
    pbm_readpbmrow(stream, row, 5, got.format);
    EXPECT_EQ(std::string(row, row + 5), std::string("\0\1\1\1\0", 5));
    // Only the first image is read: the next one is still in the stream.
    EXPECT_EQ(getc(stream), ' ');
    EXPECT_EQ(getc(stream), 'P');
    pm_close(stream);
}

TEST(PbmRaster, CommentLinesBetweenPlainDigitsAreSkipped) {
    FILE* stream = stream_with("P1\n4 2\n01# one\n10\n# two\r1#\n1 1 1");
    header got = read_header(stream);
    unsigned char row[4];
    pbm_readpbmrow(stream, row, 4, got.format);
    EXPECT_EQ(std::string(row, row + 4), std::string("\0\1\1\0", 4));
    pbm_readpbmrow(stream, row, 4, got.format);
    EXPECT_EQ(std::string(row, row + 4), std::string("\1\1\1\1", 4));
    pm_close(stream);
}

TEST(PbmRaster, PackedRowsComeAsTheyArriveThenTheShortInputIsReported) {
    // Three rows of 10 pixels, fill bits set, and half of a fourth.
    const char bytes[] = "P4 10 5\n\xA5\xFF\x00\x3F\x81\xC0\x42";
    FILE* stream = stream_with(std::string(bytes, sizeof bytes - 1));
    header got = read_header(stream);
    pm_growing_row rows;
    EXPECT_EQ(pbm_readpbmrows_packed(stream, &rows, 10, 5, got.format), 3);
    EXPECT_EQ(hex(std::string(rows.bytes, rows.bytes + 6)), "A5 FF 00 3F 81 C0");
    EXPECT_EQ(failure_of([&] { pbm_readpbmrows_packed(stream, &rows, 10, 2, got.format); }),
              "input: image data ends early, in row 4 of 5");
}

TEST(PbmRaster, PackedPlainRowsReadNothingAfterTheLastPixel) {
    // Two images in one stream: the packed reader takes the first one's
    // pixels, and the second is still there, from the blank after them on.
    for (const char* first : {"P1\n3 2\n010\n1 0 1", "P1\n3 2\n0 1 0 # end of row\n101"}) {
        FILE* stream = stream_with(std::string(first) + " P1\n1 1\n1\n");
        header got = read_header(stream);
        pm_growing_row rows;
        EXPECT_EQ(pbm_readpbmrows_packed(stream, &rows, 3, 2, got.format), 2);
        EXPECT_EQ(hex(std::string(rows.bytes, rows.bytes + 2)), "40 A0") << first;
        EXPECT_EQ(getc(stream), ' ') << first;
        EXPECT_EQ(getc(stream), 'P') << first;
        pm_close(stream);
    }
}

TEST(PbmReader, RejectsWithAMessageThatSaysWhy) {
    struct example {
        std::string bytes;
        const char* message;
    };
    const example examples[] = {
        {"", "input is empty, not a PBM image"},
        {"P2 1 1\n0\n", "is a PGM (graymap) image; a PBM bitmap is needed"},
        {"P5 1 1 255\n", "is a PGM (graymap) image"},
        {"P3 1 1 255\n", "is a PPM (pixmap) image"},
        {"P6 1 1 255\n", "is a PPM (pixmap) image"},
        {"P7\nWIDTH 1\n", "is a PAM image"},
        {"GIF89a", "is a GIF image; a PBM bitmap is needed"},
        {"GIF90a", "not a PBM image (it starts with neither P1 nor P4)"},
        {"P", "not a PBM image"},
        {"P1", "image header is truncated"},
        {"P10 1 1\n", "not a PBM image"},
        {"P4 8", "image header is truncated"},
        {"P4\n123 4", "image header is truncated"},
        {"P1 3 2", "image header is truncated"},
        {"P1 3 # no height", "image header is truncated"},
        {"P1 -3 1\n", "negative width"},
        {"P1 3 -1\n", "negative height"},
        {"P1 x 1\n", "width in the image header is not a number"},
        {"P1 3x 1\n", "width in the image header is not a number"},
        {"P1 3 +1\n", "height in the image header is not a number"},
        {"P1 2147483641 1\n", "width is too large (at most 2147483640)"},
        {"P1 1 2147483648\n", "height is too large (at most 2147483647)"},
        {"P1 1 99999999999999999999999\n", "height is too large"},
        {"P1 3 2\n010 1", "image data ends early, in row 2 of 2"},
        {"P1 3 1\n01x", "unexpected character 'x' (0x78) in row 1"},
        {"P1 3 2\n010 1\x7F" "1", "unexpected character (0x7F) in row 2"},
        {"P1 3 1\n0#1\n1", "image data ends early, in row 1 of 1"},
        {"P4 9 2\n\xff\x80\xff", "image data ends early, in row 2 of 2"},
    };
    for (const auto& each : examples) {
        std::string message = failure_reading(each.bytes);
        EXPECT_NE(message.find(each.message), std::string::npos) << hex(each.bytes) << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(PbmReader, ZeroWidthRowNeedsNoMemoryOrData) {
    unsigned char* row = pm_allocrow(0, 1);
    ASSERT_NE(row, nullptr);
    for (const char* bytes : {"P4 0 3\n", "P1 0 3\n"}) {
        FILE* stream = stream_with(bytes);
        header got = read_header(stream);
        pbm_readpbmrow(stream, row, 0, got.format);
        pm_growing_row rows;
        EXPECT_EQ(pbm_readpbmrows_packed(stream, &rows, 0, 3, got.format), 3) << bytes;
        EXPECT_EQ(rows.capacity, 0u) << bytes;
        EXPECT_EQ(getc(stream), EOF) << bytes;
        pm_close(stream);
    }
    pm_freerow(row);
}

TEST(PbmReader, ThePerPixelReaderRefusesAPlainImageThePackedOneBegan) {
    // The packed reader has the first row and read ahead into the second:
    // those characters are no longer in the stream.
    FILE* stream = stream_with("P1 8 2\n1111000000001111\n11010101\n");
    header got = read_header(stream);
    pm_growing_row rows;
    ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 8, 1, got.format), 1);
    EXPECT_EQ(rows.bytes[0], 0xF0);
    unsigned char row[8];
    EXPECT_EQ(failure_of([&] { pbm_readpbmrow(stream, row, 8, got.format); }),
              "input: pbm_readpbmrow cannot go on with a plain image that pbm_readpbmrows_packed began");
    // The other way round, and on a raw image, nothing is read ahead.
    stream = stream_with("P1 8 2\n11110000 00001111\n");
    got = read_header(stream);
    pbm_readpbmrow(stream, row, 8, got.format);
    ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 8, 1, got.format), 1);
    EXPECT_EQ(rows.bytes[0], 0x0F);
    pm_close(stream);
    stream = stream_with("P4 8 2\n\xF0\x0F");
    got = read_header(stream);
    ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 8, 1, got.format), 1);
    pbm_readpbmrow(stream, row, 8, got.format);
    EXPECT_EQ(std::string(row, row + 8), std::string("\0\0\0\0\1\1\1\1", 8));
    pm_close(stream);
}

TEST(PbmReader, ImagesFollowOneAnotherOnAStream) {
    // Every pairing of plain and raw, with nothing, a line end (as every
    // plain writer ends), or more whitespace between: the second image comes
    // out whole and its own, and a cut in it is counted in its own rows.
    std::mt19937 random(6);
    image first = random_image(21, 7, random);
    image second = random_image(12, 9, random);
    const pbm_layout layouts[] = {{pbm_layout::lines}, {pbm_layout::raw}};
    for (const auto& first_layout : layouts) {
        for (const auto& second_layout : layouts) {
            for (const char* between : {"", "\n", " \r\n\t\n"}) {
                std::string two = encode_pbm(first, first_layout) + between + encode_pbm(second, second_layout, 11);
                SCOPED_TRACE(hex(two.substr(0, 12)) + ", then " + hex(between));
                FILE* stream = stream_with(two);
                pm_growing_row rows;
                header got = read_header(stream);
                ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 21, 7, got.format), 7);
                got = read_header(stream);
                ASSERT_EQ(got.width, 12);
                ASSERT_EQ(got.height, 11);
                ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 12, 11, got.format), 9);
                std::string raw = raw_pbm(second);
                EXPECT_EQ(hex(std::string(rows.bytes, rows.bytes + 18)), hex(raw.substr(raw.size() - 18)));
                EXPECT_EQ(failure_of([&] { pbm_readpbmrows_packed(stream, &rows, 12, 2, got.format); }),
                          "input: image data ends early, in row 10 of 11");
            }
        }
    }
    // Whitespace where a first image should start is no image.
    EXPECT_EQ(failure_reading(" P1 1 1\n1"), "input: not a PBM image (it starts with neither P1 nor P4)");
    EXPECT_EQ(failure_reading("\nP4 8 1\n\xFF"), "input: not a PBM image (it starts with neither P1 nor P4)");
}

TEST(PbmReader, TheReadersKeepToTheirCallersRows) {
    // The per-pixel reader's last partial byte of a raw row, into a buffer
    // of the row's size exactly.
    FILE* stream = stream_with("P4 3 2\n\xA0\x40");
    header got = read_header(stream);
    unsigned char* row = pm_allocrow(3, 1);
    pbm_readpbmrow(stream, row, 3, got.format);
    EXPECT_EQ(std::string(row, row + 3), std::string("\1\0\1", 3));
    pbm_readpbmrow(stream, row, 3, got.format);
    EXPECT_EQ(std::string(row, row + 3), std::string("\0\1\0", 3));
    pm_freerow(row);
    // Asked for no rows, the packed reader reads none: after the last row,
    // and at the start of a raster, raw or plain, whose rows the per-pixel
    // reader may then read (it refuses an image the packed one read ahead
    // in).
    pm_growing_row rows;
    EXPECT_EQ(pbm_readpbmrows_packed(stream, &rows, 3, 0, got.format), 0);
    pm_close(stream);
    for (const char* pbm : {"P4 8 2\n\x81\x42", "P1 8 2\n10000001 01000010\n"}) {
        stream = stream_with(pbm);
        got = read_header(stream);
        EXPECT_EQ(pbm_readpbmrows_packed(stream, &rows, 8, 0, got.format), 0) << pbm;
        unsigned char pixels[8];
        EXPECT_EQ(failure_of([&] { pbm_readpbmrow(stream, pixels, 8, got.format); }), "") << pbm;
        EXPECT_EQ(std::string(pixels, pixels + 8), std::string("\1\0\0\0\0\0\0\1", 8)) << pbm;
        ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 8, 1, got.format), 1) << pbm;
        EXPECT_EQ(rows.bytes[0], 0x42) << pbm;
        pm_close(stream);
    }
    // A plain image read by the packed reader, then the next one on the
    // stream by the per-pixel reader: the refusal is for the image the
    // packed one began, not for the stream.
    stream = stream_with("P1 2 1\n01\nP1 2 1\n10\n");
    got = read_header(stream);
    ASSERT_EQ(pbm_readpbmrows_packed(stream, &rows, 2, 1, got.format), 1);
    EXPECT_EQ(rows.bytes[0] & 0xC0, 0x40);
    got = read_header(stream);
    unsigned char pixels[2];
    pbm_readpbmrow(stream, pixels, 2, got.format);
    EXPECT_EQ(std::string(pixels, pixels + 2), std::string("\1\0", 2));
    // And after the last image, a header read says there is none.
    EXPECT_EQ(failure_of([&] { read_header(stream); }), "input: no image after the last one");
}

}  // namespace
