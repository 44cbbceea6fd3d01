// Helpers the tests share: images made here, PBM encoders, an independent
// decoder of the bitmap, scratch streams, and in-process conversion.
#pragma once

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
std::string plain_pbm(const image& picture);
// Plain PBM with a blank after each digit, in lines of at most 70
// characters, as many producers write it.
std::string spaced_pbm(const image& picture);
// fill_bits_set: the unused low bits of each row's last byte are 1.
std::string raw_pbm(const image& picture, bool fill_bits_set = false);

// A bitmap decoded by these few lines alone; problem is empty when the
// bytes are a well-formed bitmap whose fill bits are all white.
struct decoded_bitmap {
    image picture;
    int depth = 0;
    std::string problem;
};
decoded_bitmap decode_bitmap(const std::string& bytes);

// The bitmap these few lines encode: a header declaring width x height,
// then the rows that picture holds (which may be fewer, as a cut input
// leaves them), each filled with white.
std::string encode_bitmap(const image& picture, int height);

std::string hex(const std::string& bytes);
std::string bytes_from_hex(const std::string& hex_digits);

// What the bitmap writer wrote while write ran.
std::string written_by_writer(const std::function<void()>& write);

// A binary stream on a scratch file holding these bytes, positioned at 0.
FILE* stream_with(const std::string& bytes);
std::string read_all(FILE* stream);
// An empty scratch file open for reading only: every write to it fails.
FILE* read_only_stream();
// The path of a scratch file holding these bytes.
std::string file_with(const std::string& bytes);

// Whether this C library can make a stream of the test's own (glibc's
// fopencookie); where it cannot, the tests that need one are skipped.
bool has_custom_streams();
// A stream that hands out bytes piece bytes a read, and fails its
// failing_read-th read (counted from 1) with EAGAIN, as a non-blocking pipe
// does when its writer is slow; the reads after it go on where it stopped.
FILE* stream_failing_once(const std::string& bytes, size_t piece, int failing_read);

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
