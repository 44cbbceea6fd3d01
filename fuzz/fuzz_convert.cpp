// The whole conversion, reader to writer, on one input held in memory. An
// input the converter accepts must decode, by the tests' own decoder, to the
// image that the reference decoder sees; and the two must agree on which
// inputs they accept. The packed conversion must also give the bytes and
// the message of the per-pixel one (pbm_readpbmrow and wm_add_pixel).
#include "convert_pbm.h"
#include "fuzz_input.h"
#include "reference_pbm.h"
#include "test_support.h"
#include "wm_writer.h"

#include <string>

namespace {

struct outcome {
    bool accepted;
    std::string bytes;
    std::string message;
};

outcome run(const uint8_t* data, size_t size, bool by_pixels) {
    FILE* input = fuzz_open_input(data, size);
    FILE* output = fuzz_open_output();
    wm_set_output(output);
    bool accepted = fuzz_run([&] {
        if (by_pixels) {
            test_support::convert_stream_by_pixels(input, 8 * size);
        } else {
            convert_pbm_to_wm(input);
        }
    });
    wm_set_output(nullptr);
    return {accepted, fuzz_close_output(output), fuzz_last_message()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_reject_by_throwing();
    outcome packed = run(data, size, false);
    bool accepted = packed.accepted;
    const std::string& bytes = packed.bytes;
    outcome by_pixels = run(data, size, true);
    if (by_pixels.message != test_support::wider_than_allowed) {
        if (by_pixels.accepted != accepted || by_pixels.message != packed.message) {
            fuzz_finding("the packed and the per-pixel conversion end differently");
        }
        if (by_pixels.bytes != bytes) fuzz_finding("the packed and the per-pixel conversion write different bytes");
    }

    reference_image expected = reference_decode_pbm(data, size, true);
    if (accepted != expected.accepted) fuzz_finding(accepted ? "accepted what the reference rejects" : "rejected what the reference accepts");
    if (!accepted) {
        // A header at fault leaves nothing; a raster at fault, the header and
        // every row that arrived whole.
        std::string kept;
        if (expected.header_accepted) {
            test_support::image whole{static_cast<int>(expected.width), static_cast<int>(expected.whole_rows),
                                      expected.pixels};
            kept = test_support::encode_bitmap(whole, static_cast<int>(expected.height));
        }
        if (bytes != kept) fuzz_finding("a rejected input left other bytes than its whole rows");
        return 0;
    }
    test_support::decoded_bitmap got = test_support::decode_bitmap(bytes);
    if (!got.problem.empty()) fuzz_finding(got.problem.c_str());
    if (got.depth != 1) fuzz_finding("depth is not 1");
    if (got.picture.width != expected.width || got.picture.height != expected.height) fuzz_finding("size differs");
    if (got.picture.pixels != expected.pixels) fuzz_finding("pixels differ");
    return 0;
}
