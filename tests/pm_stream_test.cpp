// The library's streams, rows and sizes: each stream keeps its own name,
// reader position and look-ahead; a read that fails ends the run after the
// rows that arrived whole; row buffers and packed-row sizes at their limits.
#include "pm_planned_failure.h"
#include "ravlin.h"
#include "test_support.h"
#include "wm_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>


using namespace test_support;

namespace {

conversion convert_back_raw(FILE* input) { return convert_back_stream_reporting(input, false); }

// pbm2wm on raw and on plain PBM, and wm2pbm on the bitmap of the raw image.
std::vector<conversion_case> conversions_of(const std::string& raw, const std::string& plain) {
    std::string bitmap = convert(raw);
    image picture = decode_bitmap(bitmap).picture;
    size_t pbm_header = ("P4\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n").size();
    return {{"pbm2wm, raw", raw, convert_stream_reporting, 14},
            {"pbm2wm, plain", plain, convert_stream_reporting, 14},
            {"wm2pbm", bitmap, convert_back_raw, pbm_header}};
}

TEST(PmStream, AReadThatFailsEndsTheRunAfterTheWholeRowsBeforeIt) {
    std::mt19937 random(2024);
    image tall = random_image(64, 400, random);
    image small = random_image(64, 40, random);
    const std::string read_error = read_error_of(EAGAIN);
    for (const auto& each : conversions_of(raw_pbm(tall), plain_pbm(small))) {
        const size_t stride = 8;  // 64 pixels a row
        const size_t piece = 5;
        conversion whole = each.convert(stream_failing_once(each.input, piece, 0));
        ASSERT_EQ(whole.failure, "") << each.what;
        int reads_needed = static_cast<int>((each.input.size() + piece - 1) / piece);
        for (int failing = 1; failing <= reads_needed + 2; ++failing) {
            conversion cut = each.convert(stream_failing_once(each.input, piece, failing));
            // A read that fails before the input is through ends the run:
            // the data after it is not read, so no row can join a start
            // before the failure to an end after it.
            if (failing <= reads_needed || !cut.failure.empty()) {
                ASSERT_EQ(cut.failure, read_error) << each.what << ", read " << failing << " fails";
                ASSERT_TRUE(is_whole_rows_of(cut.bytes, whole.bytes, each.header, stride))
                    << each.what << ", read " << failing << " fails: " << cut.bytes.size() << " bytes";
            } else {
                ASSERT_EQ(cut.bytes, whole.bytes) << each.what << ", read " << failing << " fails";
            }
        }
    }
    // A byte a read, while another format is being named: the first byte
    // is the start of one ("%" of PDF and PostScript, "P" of PBM), the
    // second read fails.
    EXPECT_EQ(convert_stream_reporting(stream_failing("%PDF-1.4\n", {1, 2})).failure, read_error);
    EXPECT_EQ(convert_back_stream_reporting(stream_failing("P1 1 1\n1", {1, 2}), false).failure, read_error);
}

// Raw rows, one byte each, after a header whose every byte arrives in the
// stream's first read (piece 7).
std::string raw_rows(int rows) { return "P4 8 " + std::to_string(rows) + "\n" + std::string(static_cast<size_t>(rows), '\x5A'); }

TEST(PmStream, AFailureWithoutAReasonIsAnInputOutputErrorAndStopsTheStream) {
    const std::string read_error = read_error_of(EIO);
    std::mt19937 random(5);
    for (const auto& each : conversions_of(raw_rows(30), plain_pbm(random_image(16, 30, random)))) {
        for (int failing : {1, 2, 3}) {
            // A reason left over from elsewhere is no reason for this one.
            errno = EAGAIN;
            int reads_after = 0;
            conversion cut = each.convert(stream_failing(each.input, {7, failing, 0, false, &reads_after}));
            EXPECT_EQ(cut.failure, read_error) << each.what << ", read " << failing;
            EXPECT_EQ(reads_after, 0) << each.what << ", read " << failing;
        }
    }
}

TEST(PmStream, EachStreamsFailureIsReportedWithItsOwnReason) {
    install_throwing_error_handler();
    const std::string eagain = read_error_of(EAGAIN);
    const std::string eio = read_error_of(EIO);
    // Stream A fails with EAGAIN while its rows arrive; its failure waits for
    // the next call. Then stream B fails giving no reason of its own: in its
    // header, in its raster (its header read before A failed), or at its
    // close.
    enum where { header, raster, close };
    for (where b_fails : {header, raster, close}) {
        SCOPED_TRACE(b_fails == header ? "B fails in its header" : b_fails == raster ? "in its raster" : "at its close");
        FILE* a = stream_failing(raw_rows(9), {7, 3, EAGAIN});
        failing_stream plan{7, b_fails == header ? 1 : b_fails == raster ? 2 : 0, 0, b_fails == close};
        FILE* b = stream_failing(raw_rows(5), plan);
        int width, height, format;
        pbm_readpbminit(a, &width, &height, &format);
        if (b_fails != header) pbm_readpbminit(b, &width, &height, &format);
        pm_growing_row row;
        ASSERT_EQ(pbm_readpbmrows_packed(a, &row, 8, 9, format), 7);
        EXPECT_EQ(failure_of([&] {
                      if (b_fails == header) pbm_readpbminit(b, &width, &height, &format);
                      if (b_fails == raster) pbm_readpbmrows_packed(b, &row, 8, 5, format);
                      pm_close(b);
                  }),
                  eio);
    }
    // Both fail while their rows arrive, A first: each is reported with its
    // own reason, whichever fails last.
    FILE* a = stream_failing(raw_rows(9), {7, 3, EAGAIN});
    FILE* b = stream_failing(raw_rows(9), {7, 3, 0});
    int width, height, format;
    pbm_readpbminit(a, &width, &height, &format);
    pbm_readpbminit(b, &width, &height, &format);
    pm_growing_row row_a, row_b;
    ASSERT_EQ(pbm_readpbmrows_packed(a, &row_a, 8, 9, format), 7);
    ASSERT_EQ(pbm_readpbmrows_packed(b, &row_b, 8, 9, format), 7);
    EXPECT_EQ(failure_of([&] { pm_close(a); }), eagain);
    // That failure ended the run, closing B with every stream the library
    // holds.
}

TEST(PmStream, CloseReportsAFailedCloseAndAPendingReadError) {
    const std::string eio = read_error_of(EIO);
    std::string bitmap = convert(raw_rows(4));
    // Every byte read and converted, then the close fails: the run fails.
    EXPECT_EQ(convert_stream_reporting(stream_failing(raw_rows(4), {64, 0, EIO, true})).failure, eio);
    EXPECT_EQ(convert_back_stream_reporting(stream_failing(bitmap, {64, 0, EIO, true}), false).failure, eio);
    // A read error that no row call reported yet is reported at the close.
    install_throwing_error_handler();
    FILE* stream = stream_failing(raw_rows(9), {7, 3, EAGAIN});
    int width, height, format;
    pbm_readpbminit(stream, &width, &height, &format);
    pm_growing_row row;
    ASSERT_EQ(pbm_readpbmrows_packed(stream, &row, 8, 9, format), 7);
    EXPECT_EQ(failure_of([&] { pm_close(stream); }), read_error_of(EAGAIN));
    // A read that failed, then a close that fails too: the first failure is
    // the one reported.
    stream = stream_failing(raw_rows(9), {7, 3, EAGAIN, true, nullptr, EIO});
    pbm_readpbminit(stream, &width, &height, &format);
    ASSERT_EQ(pbm_readpbmrows_packed(stream, &row, 8, 9, format), 7);
    EXPECT_EQ(failure_of([&] { pm_close(stream); }), read_error_of(EAGAIN));
}

TEST(PmStream, AHeaderThatFailsClosesItsStream) {
    install_throwing_error_handler();
    int width, height, format;
    struct example {
        const char* what;
        std::string bytes;
        std::function<void(FILE*)> read;
    };
    const example examples[] = {
        {"PBM, not one", "P7 1 1\n", [&](FILE* s) { pbm_readpbminit(s, &width, &height, &format); }},
        {"PBM, cut", "P4 8", [&](FILE* s) { pbm_readpbminit(s, &width, &height, &format); }},
        {"bitmap, not one", "P4 8 1\n\x5A", [&](FILE* s) { wm_readwminit(s, &width, &height); }},
        {"bitmap, cut", std::string("\xF1\x00\x40\xBB\x00", 5), [&](FILE* s) { wm_readwminit(s, &width, &height); }},
    };
    for (const auto& each : examples) {
        // The caller's own stream, not one the library opened.
        FILE* stream = stream_with(each.bytes);
        int descriptor = fileno(stream);
        EXPECT_NE(failure_of([&] { each.read(stream); }), "") << each.what;
        EXPECT_FALSE(descriptor_is_open(descriptor)) << each.what << ": the failed header left its stream open";
    }
}

// The first read of a stream fails: a stream open for writing alone, on
// every platform.
TEST(PmStream, AStreamThatFailsAtItsFirstReadIsAReadErrorWithItsReason) {
    FILE* probe = write_only_stream();
    errno = 0;
    ASSERT_EQ(fgetc(probe), EOF);
    ASSERT_TRUE(ferror(probe));
    const std::string read_error = read_error_of(errno != 0 ? errno : EIO);  // the C library's own reason
    fclose(probe);
    conversion forward = convert_stream_reporting(write_only_stream());
    EXPECT_EQ(forward.failure, read_error);
    EXPECT_EQ(forward.bytes, "");
    conversion back = convert_back_stream_reporting(write_only_stream(), false);
    EXPECT_EQ(back.failure, read_error);
    EXPECT_EQ(back.bytes, "");
    // A read that failed before the stream was handed over, by its caller:
    // the close reports it, with no reason of its own to give.
    install_throwing_error_handler();
    FILE* failed = write_only_stream();
    ASSERT_EQ(fgetc(failed), EOF);
    EXPECT_EQ(failure_of([&] { pm_close(failed); }), read_error_of(EIO));
}

TEST(PmStream, ClosingStandardInputLeavesItsDescriptorOpen) {
    if (!descriptor_is_open(0)) GTEST_SKIP() << "this test runs with no standard input";
    install_throwing_error_handler();
    EXPECT_EQ(failure_of([] { pm_close(stdin); }), "");
    EXPECT_TRUE(descriptor_is_open(0));
}

TEST(PmStream, ImagesOnSeveralStreamsAreReadInAnyOrder) {
    std::mt19937 random(77);
    struct stream_image {
        image picture;
        std::string pbm;
        FILE* stream = nullptr;
        int format = 0;
        int rows_read = 0;
        pm_growing_row buffer;
        std::string expected;  // its raster as raw PBM holds it: rows packed as the readers deliver them
    };
    stream_image images[3];
    images[0].picture = random_image(37, 60, random);
    images[0].pbm = plain_pbm(images[0].picture);
    images[1].picture = random_image(100, 30, random);
    images[1].pbm = spaced_pbm(images[1].picture);
    images[2].picture = random_image(13, 50, random);
    images[2].pbm = raw_pbm(images[2].picture);
    install_throwing_error_handler();
    // Headers in another order than the rows, so that no image's header is
    // simply the last one read.
    for (int i : {1, 2, 0}) {
        stream_image& each = images[i];
        each.stream = stream_with(each.pbm);
        int width = 0, height = 0;
        pbm_readpbminit(each.stream, &width, &height, &each.format);
        ASSERT_EQ(width, each.picture.width);
        std::string raw = raw_pbm(each.picture);
        each.expected = raw.substr(raw.find('\n', 3) + 1);
    }
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < 3; ++i) {
            stream_image& each = images[i];
            if (each.rows_read == each.picture.height) continue;
            ASSERT_EQ(pbm_readpbmrows_packed(each.stream, &each.buffer, each.picture.width, 1, each.format), 1);
            size_t stride = static_cast<size_t>((each.picture.width + 7) / 8);
            std::string row(reinterpret_cast<const char*>(each.buffer.bytes), stride);
            ASSERT_EQ(hex(row), hex(each.expected.substr(static_cast<size_t>(each.rows_read) * stride, stride)))
                << "image " << i << ", row " << each.rows_read;
            if (++each.rows_read < each.picture.height) more = true;
        }
    }
    for (auto& each : images) {
        EXPECT_EQ(each.rows_read, each.picture.height);
        pm_close(each.stream);
    }
}

TEST(PmStream, EachOpenedFileKeepsItsBytesItsNameAndItsPlace) {
    // Two files opened by name and read in turn, a row of each: every row
    // is its own file's, and a failure names its file and its own rows.
    std::string first = file_with(std::string("P4 8 5\n\x81\x42", 9));
    std::string second = file_with(std::string("P4 16 9\n") + std::string(18, '\x5A'));
    install_throwing_error_handler();
    FILE* a = pm_openr(first.c_str());
    FILE* b = pm_openr(second.c_str());
    int width, height, format_a, format_b;
    pbm_readpbminit(b, &width, &height, &format_b);
    pbm_readpbminit(a, &width, &height, &format_a);
    pm_growing_row row_a, row_b;
    ASSERT_EQ(pbm_readpbmrows_packed(a, &row_a, 8, 1, format_a), 1);
    ASSERT_EQ(pbm_readpbmrows_packed(b, &row_b, 16, 1, format_b), 1);
    EXPECT_EQ(row_a.bytes[0], 0x81);
    EXPECT_EQ(row_b.bytes[0], 0x5A);
    ASSERT_EQ(pbm_readpbmrows_packed(a, &row_a, 8, 4, format_a), 1);
    EXPECT_EQ(row_a.bytes[0], 0x42);
    ASSERT_EQ(pbm_readpbmrows_packed(b, &row_b, 16, 8, format_b), 8);
    pm_close(b);
    // Comparing closed streams' addresses is all these do: no record is
    // left for them.
    EXPECT_STREQ(pm_stream_name(b), "input");
    int descriptor = fileno(a);
    EXPECT_EQ(failure_of([&] { pbm_readpbmrows_packed(a, &row_a, 8, 3, format_a); }),
              first + ": image data ends early, in row 3 of 5");
    EXPECT_STREQ(pm_stream_name(a), "input");
    EXPECT_FALSE(descriptor_is_open(descriptor)) << "the failed run left its file open";
    // The failure ended the run and closed the first file; a stream opened
    // since, whatever its address, is not taken for it.
    FILE* c = stream_with("P4 8 2\n");
    EXPECT_EQ(failure_of([&] {
                  pbm_readpbminit(c, &width, &height, &format_a);
                  pbm_readpbmrows_packed(c, &row_a, 8, 2, format_a);
              }),
              "input: image data ends early, in row 1 of 2");
}

TEST(PmStream, MessagesNameTheFile) {
    std::string missing = failure_of([] { pm_openr("no-such-dir/missing.pbm"); });
    EXPECT_EQ(missing.rfind("no-such-dir/missing.pbm: ", 0), 0u) << missing;
    std::string directory = failure_of([] { pm_openr("."); });
    EXPECT_EQ(directory.rfind(".: is a directory, not ", 0), 0u) << directory;
}

TEST(PmStream, ARowOfNoElementSizeOrOfANegativeCountIsRefused) {
    EXPECT_EQ(failure_of([] { pm_allocrow(5, 0); }), "invalid row size 5 x 0");
    EXPECT_EQ(failure_of([] { pm_allocrow(-1, 1); }), "invalid row size -1 x 1");
    EXPECT_EQ(failure_of([] { pm_freerow(pm_allocrow(0, 1)); }), "");
}

// A stream whose error flag its caller left set (a write tried on it): its
// rows are read to the end all the same, and the close reports the flag.
TEST(PmStream, AStaleErrorFlagStopsNoReadAndIsReportedAtTheClose) {
    std::string pbm = raw_rows(70000);
    FILE* stream = fopen(file_with(pbm).c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(fputc('x', stream), EOF);
    ASSERT_TRUE(ferror(stream));
    conversion got = convert_stream_reporting(stream);
#if !defined(_WIN32)
    // Windows' C library forgets the flag at the next read.
    EXPECT_EQ(got.failure, read_error_of(EIO));
#endif
    EXPECT_TRUE(got.bytes == convert(pbm)) << got.bytes.size() << " bytes";
}

// A run that fails closes what the library read, standard input excepted.
TEST(PmStream, AFailedRunLeavesStandardInputOpen) {
    if (!descriptor_is_open(0)) GTEST_SKIP() << "this test runs with no standard input";
    pm_begin_raster(stdin, 0, 0);  // the library's from here on
    EXPECT_EQ(failure_of([] { pm_error("a failure"); }), "a failure");
    EXPECT_TRUE(descriptor_is_open(0));
}

// Flushing a stream whose earlier write failed is a write error, with the
// reason that write left: a write that the system refused as the C library
// flushed its buffer (on a stream of the test's own, where the C library
// makes one), and one that the C library refused itself, on a stream open
// for reading alone (every C library).
TEST(PmStream, FlushingAStreamThatFailedBeforeGivesThatFailure) {
    install_throwing_error_handler();
    std::string written;
    struct failing_output {
        const char* what;
        std::function<FILE*()> make;
        int reason;  // 0: the C library's own
    };
    std::vector<failing_output> outputs = {{"read only", read_only_stream, 0}};
    if (has_custom_streams()) {
        outputs.push_back({"the system's write fails", [&] { return output_failing_once(1, ENOSPC, 4, &written); }, ENOSPC});
    }
    for (const auto& [what, make, expected_reason] : outputs) {
        FILE* output = make();
        errno = 0;
        for (char c : std::string("abcdefgh")) fputc(c, output);
        ASSERT_TRUE(ferror(output)) << what;
        int reason = errno;
        ASSERT_NE(reason, 0) << what;
        if (expected_reason != 0) {
            ASSERT_EQ(reason, expected_reason) << what;
        }
        EXPECT_EQ(failure_of([&] { pm_flush_output(output); }), std::string("write error: ") + strerror(reason)) << what;
        fclose(output);
    }
}

TEST(PmStream, AllocationFailureIsOutOfMemory) {
    for (int elements : {INT32_MAX, INT32_MAX / 2 + 1}) {
        std::string message = failure_of([&] {
            // Kept in a volatile, so the compiler cannot drop the pair.
            unsigned char* volatile row = pm_allocrow(elements, INT32_MAX);
            pm_freerow(row);
        });
        EXPECT_EQ(message.rfind("out of memory", 0), 0u) << elements << " x " << INT32_MAX << ": " << message;
    }
}

TEST(PmStream, PackedRowSizesHoldUpToTheWidthLimit) {
    struct example {
        int width, bytes, fill_bits, fill_mask;
    };
    const example examples[] = {
        {0, 0, 0, 0x00}, {1, 1, 7, 0x7F}, {7, 1, 1, 0x01}, {8, 1, 0, 0x00}, {9, 2, 7, 0x7F}, {10, 2, 6, 0x3F},
        {pbm_max_width - 1, 268435455, 1, 0x01}, {pbm_max_width, 268435455, 0, 0x00},
    };
    for (const auto& each : examples) {
        pm_packed_row row = pm_packed_row_of(each.width);
        EXPECT_EQ(row.bytes, each.bytes) << each.width;
        EXPECT_EQ(row.fill_bits, each.fill_bits) << each.width;
        EXPECT_EQ(row.fill_mask, each.fill_mask) << each.width;
    }
}

// Only a 32-bit process meets these: there, count x size can wrap around
// size_t, and a row near the width limit is more than it can hold.
TEST(PmStream, ThirtyTwoBitSizesNeverWrap) {
    if (sizeof(size_t) > 4) GTEST_SKIP() << "a 64-bit size_t holds every product here";
    for (auto size : {std::pair{0x55555556, 3}, {INT32_MAX, 2}, {0x40000001, 4}}) {
        std::string message = failure_of([&] {
            unsigned char* volatile row = pm_allocrow(size.first, size.second);
            pm_freerow(row);
        });
        EXPECT_EQ(message.rfind("out of memory", 0), 0u) << size.first << " x " << size.second << ": " << message;
    }
    // Growing a row towards more than the address space: every step leaves
    // room inside the buffer, until the step that cannot be had.
    pm_growing_row row;
    const size_t size = SIZE_MAX - 7;
    std::string message = failure_of([&] {
        for (size_t filled = 0; filled < size; filled = row.capacity) {
            size_t room = pm_growrow(&row, filled, size);
            ASSERT_GT(room, 0u);
            ASSERT_LE(filled + room, row.capacity);
        }
    });
    // The message names the row, not the step of growth that failed.
    EXPECT_EQ(message, "out of memory (a row of " + std::to_string(size) + " bytes)");
}

}  // namespace

// Big-endian integers, read back here byte by byte; and a planned write
// failure (the seam the Windows tests fail headers with) lets exactly the
// planned bytes out before it.
TEST(PmOutput, BigEndianIntegersGoMostSignificantByteFirst) {
    FILE* stream = stream_with("");
    ASSERT_EQ(pm_writebigshort(stream, 0x1234), 0);
    ASSERT_EQ(pm_writebigshort(stream, -2), 0);
    ASSERT_EQ(pm_writebiglong(stream, 0x01020304), 0);
    ASSERT_EQ(pm_writebiglong(stream, -0x0EDCBA99), 0);
    rewind(stream);
    unsigned char bytes[13] = {};
    EXPECT_EQ(fread(bytes, 1, sizeof bytes, stream), 12u);
    fclose(stream);
    const unsigned char expected[12] = {0x12, 0x34, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0xF1, 0x23, 0x45, 0x67};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 12), std::vector<unsigned char>(expected, expected + 12));

    for (int bytes_first = 0; bytes_first < 6; ++bytes_first) {
        stream = stream_with("");
        pm_plan_write_failure(stream, bytes_first, ENOSPC);
        errno = 0;
        int status = pm_writebiglong(stream, 0x01020304);
        if (status == 0) status = pm_writebigshort(stream, 0x0506);
        EXPECT_EQ(status, -1) << bytes_first;
        EXPECT_EQ(errno, ENOSPC) << bytes_first;
        EXPECT_EQ(ftell(stream), bytes_first) << "bytes out before the failure";
        EXPECT_EQ(pm_writebigshort(stream, 0x0708), 0) << "the plan fails one byte only";
        fclose(stream);
    }
}
