// The whole conversion, reader to writer, on one input held in memory. An
// input the converter accepts must decode, by the tests' own decoder, to the
// image that the reference decoder sees; and the two must agree on which
// inputs they accept.
#include "convert_pbm.h"
#include "fuzz_input.h"
#include "reference_pbm.h"
#include "test_support.h"
#include "wm_writer.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_reject_by_throwing();
    FILE* input = fuzz_open_input(data, size);
    FILE* output = fuzz_open_output();
    wm_set_output(output);
    bool accepted = fuzz_run_closing(input, [&] { convert_pbm_to_wm(input); });
    wm_set_output(nullptr);
    std::string bytes = fuzz_close_output(output);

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
