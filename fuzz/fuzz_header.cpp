// The PBM header parser alone: it must accept exactly the headers that the
// reference accepts, and read the same numbers from them.
#include "fuzz_input.h"
#include "ravlin.h"
#include "reference_pbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_reject_by_throwing();
    FILE* input = fuzz_open_input(data, size);
    int width = -1;
    int height = -1;
    int format = 0;
    bool accepted = true;
    try {
        pbm_readpbminit(input, &width, &height, &format);
    } catch (const fuzz_rejected&) {
        accepted = false;
    }
    // A rejection closed it already.
    if (accepted) pm_close(input);

    reference_image expected = reference_decode_pbm(data, size, false);
    if (accepted != expected.accepted) fuzz_finding(accepted ? "accepted what the reference rejects" : "rejected what the reference accepts");
    if (!accepted) return 0;
    if (width != expected.width || height != expected.height) fuzz_finding("size differs");
    if (pbm_format_is_raw(format) != (data[1] == '4')) fuzz_finding("format differs");
    if (width < 0 || width > pbm_max_width || height < 0) fuzz_finding("size out of range");
    return 0;
}
