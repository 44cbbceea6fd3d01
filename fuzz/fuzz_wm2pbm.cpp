// The reverse conversion on one input held in memory, as raw and as plain
// PBM. The bitmap reader must accept exactly what the tests' own bitmap
// decoder finds whole; what it writes, read by the reference PBM decoder, must
// hold the same size and pixels, for a cut raster the whole rows alone; raw
// output must be the canonical bytes, plain output lines of at most 70.
#include "convert_wm.h"
#include "fuzz_input.h"
#include "reference_pbm.h"
#include "test_support.h"

#include <string>

namespace {

bool lines_fit(const std::string& text) {
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        if (end - start > 70) return false;
    }
    return start == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_reject_by_throwing();
    test_support::decoded_bitmap expected = test_support::decode_bitmap(std::string(reinterpret_cast<const char*>(data), size));
    // wm2pbm takes any fill bits and ignores what follows the last row.
    bool complete = expected.header_valid && expected.picture.height == expected.declared_height;
    for (bool plain : {false, true}) {
        FILE* input = fuzz_open_input(data, size);
        FILE* output = fuzz_open_output();
        bool accepted = fuzz_run([&] { convert_wm_to_pbm(input, output, plain); });
        std::string bytes = fuzz_close_output(output);
        if (accepted != complete) fuzz_finding(accepted ? "accepted what the reference rejects" : "rejected what the reference accepts");
        if (!expected.header_valid) {
            if (!bytes.empty()) fuzz_finding("a rejected header left output");
            continue;
        }
        reference_image got = reference_decode_pbm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
        const test_support::image& picture = expected.picture;
        if (!got.header_accepted || got.width != picture.width || got.height != expected.declared_height) {
            fuzz_finding("PBM header differs");
        }
        if (got.whole_rows != picture.height || got.pixels != picture.pixels) fuzz_finding("rows differ");
        if (!plain && bytes != test_support::encode_pbm(picture, {test_support::pbm_layout::raw}, expected.declared_height)) {
            fuzz_finding("raw PBM is not canonical");
        }
        if (plain && !lines_fit(bytes)) fuzz_finding("a plain line is longer than 70 or unfinished");
    }
    return 0;
}
