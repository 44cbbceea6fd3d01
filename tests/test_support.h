// Helpers the tests share: images made here, PBM encoders, an independent
// decoder of the bitmap, scratch streams, and in-process conversion.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

// Pixels row by row, 1 black and 0 white, as PBM counts them.
struct image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

image random_image(int width, int height, std::mt19937& random);
// The first rows of picture, as a cut input leaves them.
image first_rows(const image& picture, int rows);

// How a PBM image is laid out: the one encoder's parameter.
struct pbm_layout {
    enum kind_of {
        raw,           // P4, the bits after each row's last pixel 0
        raw_fill_set,  // P4, those bits 1
        grouped,       // P1, a row a line, digits in threes with a blank between
        spaced,        // P1, a blank after each digit, lines of at most 35 digits, as many producers write it
        lines,         // P1, each row on lines of at most 70 digits, as wm2pbm writes it
        random,        // P1, anything PBM allows between two digits (whitespace, comments, CR LF)
    } kind;
    std::mt19937* generator = nullptr;  // for random
    int bad_byte_odds = 0;           // random: 1 in this many separators is a byte PBM forbids (0: none)
    int offset = 0;                  // plain: blanks before the first digit
};
// The header declares height rows (picture's own when -1); the raster
// holds picture's rows, which may be fewer, as a cut input leaves them.
std::string encode_pbm(const image& picture, const pbm_layout& layout, int height = -1);
// The common layouts by name.
std::string plain_pbm(const image& picture);   // grouped
std::string spaced_pbm(const image& picture);  // spaced
std::string raw_pbm(const image& picture, bool fill_bits_set = false);

// A bitmap decoded by these few lines alone, written apart from the
// programs' reader and writer, for the tests and the fuzzers. Never holds
// more pixels than the bytes could.
struct decoded_bitmap {
    image picture;  // the declared width, and the rows that are there whole (picture.height of them)
    int declared_height = 0;
    int depth = 0;
    bool header_valid = false;  // the magic, depth 1, and a size that a PBM image can hold
    // Empty when the bytes are a well-formed bitmap: a valid header, every
    // row and nothing after the last, all fill bits white.
    std::string problem;
};
decoded_bitmap decode_bitmap(const std::string& bytes);

// The bitmap these few lines encode: a header declaring width x height,
// then the rows that picture holds (which may be fewer, as a cut input
// leaves them), each filled with white.
std::string encode_bitmap(const image& picture, int height);

// Whether output is whole's first rows exactly: nothing at all, or the
// header and whole rows of stride bytes, never a row made of parts of two.
bool is_whole_rows_of(const std::string& output, const std::string& whole, size_t header, size_t stride);

std::string hex(const std::string& bytes);
std::string bytes_from_hex(const std::string& hex_digits);

// What the bitmap writer wrote while write ran.
std::string written_by_writer(const std::function<void()>& write);

// A binary stream on a scratch file holding these bytes, positioned at 0.
FILE* stream_with(const std::string& bytes);
std::string read_all(FILE* stream);
// An empty scratch file open for reading only: every write to it fails.
FILE* read_only_stream();
// A scratch file open for writing only: its first read fails, with the
// reason that the C library gives (every C library has such streams, so
// the tests of a failure at the first read run on every platform).
FILE* write_only_stream();
// Whether the stream's descriptor is still open.
bool descriptor_is_open(int descriptor);
// The path of a scratch file holding these bytes.
std::string file_with(const std::string& bytes);

// Whether this C library can make a stream of the test's own (glibc's
// fopencookie).
bool has_custom_streams();
// A stream that hands out bytes piece bytes a read, and fails its
// failing_read-th read (counted from 1; 0 for none) with errno set to
// reason (EAGAIN, as a non-blocking pipe does when its writer is slow; 0
// leaves errno as it was, as some C libraries do); the reads after it go
// on where it stopped. Its close fails where close_fails, with errno set
// to close_reason (or reason, where that is 0).
// The reads it is asked for after the failing one are counted in
// *reads_after_failure, where given (the caller's, since the stream is
// gone once the library closes it).
// Where the C library makes streams of a test's own, it is one, and fails
// inside the C library. Elsewhere, and where the environment holds
// PBM2WM_PLANNED_FAILURES, it is a file that the library's planned failure
// (pm_planned_failure.h) makes fail at the same byte: the pieces themselves
// are the C library's buffer's business on either, and the reads counted
// after the failure are the library's calls.
struct failing_stream {
    size_t piece;
    int failing_read;
    int reason = EAGAIN;
    bool close_fails = false;
    int* reads_after_failure = nullptr;
    int close_reason = 0;
};
FILE* stream_failing(const std::string& bytes, const failing_stream& plan);
FILE* stream_failing_once(const std::string& bytes, size_t piece, int failing_read);
// A writing stream whose failing_write-th write to the system (counted
// from 1) fails with reason, once; the others take every byte, into
// *written. Unbuffered (buffer_size 0), each byte is a write of its own;
// else the C library's buffer is buffer_size bytes (at most 64).
FILE* output_failing_once(int failing_write, int reason, size_t buffer_size, std::string* written);
// An output stream whose failing_byte-th byte (counted from 1) fails to be
// written, with reason, once: a stream of the test's own, unbuffered, where
// the C library makes one; elsewhere (and as above) the library's planned
// failure, which reaches the big-endian integers it writes (a header's)
// alone.
FILE* output_failing_at_byte(int failing_byte, int reason);

// The message of a read that failed with this reason, on a stream the
// library did not open: "input: read error: REASON".
std::string read_error_of(int reason);

// A conversion of a stream that the failing-stream tests drive, with its
// input and the size of its output's header (whole rows follow it).
struct conversion_case {
    const char* what;
    std::string input;
    std::function<struct conversion(FILE*)> convert;
    size_t header;
};

// pm_error, turned into an exception carrying its message.
struct pm_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void install_throwing_error_handler();

// The message of the failure that call reports through pm_error, or "" when
// it reports none.
std::string failure_of(const std::function<void()>& call);

// The whole conversion in this process: the bytes written, and the message
// of the failure that ended it, if any.
struct conversion {
    std::string bytes;
    std::string failure;
};
conversion convert_reporting(const std::string& pbm);
// The same from an open stream, which the conversion closes.
conversion convert_stream_reporting(FILE* input);
// wm2pbm's conversion of an open stream: the PBM written, and the failure.
conversion convert_back_stream_reporting(FILE* input, bool plain);

// The bytes of a conversion; throws pm_failure on a reported error.
std::string convert(const std::string& pbm);

// The same conversion through the per-pixel operations alone, for either
// format: every row read whole as pixel values by pbm_readpbmrow, each
// handed to wm_add_pixel, then its white fill; the reference that the
// packed paths are compared with. The bytes and the failure's message, or
// the bytes alone (throwing pm_failure on a reported error).
conversion convert_by_pixels_reporting(const std::string& pbm);
// The same on an open stream, the bitmap to the writer's output. A row
// wider than widest pixels is not read (a fuzzer's small input cannot hold
// it whole, and its buffer would be the declared width): that ends the run
// with the message wider_than_allowed.
constexpr const char* wider_than_allowed = "the row is wider than the reference reads";
void convert_stream_by_pixels(FILE* input, size_t widest);
std::string convert_by_pixels(const std::string& pbm);

}  // namespace test_support
