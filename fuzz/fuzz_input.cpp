#include "fuzz_input.h"

#include "ravlin.h"

namespace {

void throw_rejected(const char*) { throw fuzz_rejected{}; }

}  // namespace

void fuzz_reject_by_throwing() { pm_set_error_handler(throw_rejected); }

FILE* fuzz_open_input(const uint8_t* data, size_t size) {
    // fmemopen refuses a zero-size buffer on some C libraries.
    FILE* stream = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fopen("/dev/null", "rb");
    if (stream == nullptr) fuzz_finding("cannot open the input as a stream");
    return stream;
}

void fuzz_finding(const char* what) {
    fprintf(stderr, "fuzz finding: %s\n", what);
    abort();
}
