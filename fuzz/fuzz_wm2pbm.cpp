// The reverse conversion on one input held in memory, as raw and as plain
// PBM. The bitmap reader must accept exactly what the reference bitmap
// reader accepts; what it writes, read by the reference PBM decoder, must
// hold the same size and pixels, for a cut raster the whole rows alone; raw
// output must be the canonical bytes, plain output lines of at most 70.
#include "convert_wm.h"
#include "fuzz_input.h"
#include "reference_pbm.h"
#include "reference_wm.h"

#include <string>

namespace {

std::string canonical_raw_pbm(const reference_image& image) {
    std::string bytes = "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    size_t index = 0;
    for (int64_t y = 0; y < image.whole_rows && image.width > 0; ++y) {
        for (int64_t x = 0; x < image.width; x += 8) {
            unsigned byte = 0;
            for (int64_t bit = 0; bit < 8 && x + bit < image.width; ++bit) byte |= static_cast<unsigned>(image.pixels[index++]) << (7 - bit);
            bytes += static_cast<char>(byte);
        }
    }
    return bytes;
}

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
    reference_image expected = reference_decode_wm(data, size);
    for (bool plain : {false, true}) {
        FILE* input = fuzz_open_input(data, size);
        FILE* output = fuzz_open_output();
        bool accepted = fuzz_run([&] { convert_wm_to_pbm(input, output, plain); });
        std::string bytes = fuzz_close_output(output);
        if (accepted != expected.accepted) fuzz_finding(accepted ? "accepted what the reference rejects" : "rejected what the reference accepts");
        if (!expected.header_accepted) {
            if (!bytes.empty()) fuzz_finding("a rejected header left output");
            continue;
        }
        reference_image got = reference_decode_pbm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
        if (!got.header_accepted || got.width != expected.width || got.height != expected.height) fuzz_finding("PBM header differs");
        if (got.whole_rows != expected.whole_rows || got.pixels != expected.pixels) fuzz_finding("rows differ");
        if (!plain && bytes != canonical_raw_pbm(expected)) fuzz_finding("raw PBM is not canonical");
        if (plain && !lines_fit(bytes)) fuzz_finding("a plain line is longer than 70 or unfinished");
    }
    return 0;
}
