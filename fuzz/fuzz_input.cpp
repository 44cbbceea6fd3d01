/*
 * Turns the library's error callback into a C++ exception and gives the fuzz targets stdio streams
 * to convert between. The handler stores the message and throws fuzz_rejected, which fuzz_run
 * catches and reports as false; the handler must be installed before the first run. Where memory
 * streams are used, the output buffer is shared state, so one output stream may be open at a time,
 * and fuzz_close_output takes its bytes and frees it.
 */
#include "fuzz_input.h"

#include "ravlin.h"
#include "test_support.h"

namespace {

std::string last_message;

void throw_rejected(const char* message) {
    last_message = message;
    throw fuzz_rejected{};
}

#if !defined(_WIN32)
char* output_bytes = nullptr;
size_t output_size = 0;
#endif

}  // namespace

void fuzz_reject_by_throwing() { pm_set_error_handler(throw_rejected); }

const std::string& fuzz_last_message() { return last_message; }

bool fuzz_run(const std::function<void()>& convert) {
    // Cleared first, so that an accepted run leaves "" and not the message of an earlier
    // rejection.
    last_message.clear();
    try {
        convert();
    } catch (const fuzz_rejected&) {
        return false;
    }
    return true;
}

// Memory streams where the C library has them, for the fuzzer's speed; on
// Windows, where only the replays run, scratch files.
FILE* fuzz_open_input(const uint8_t* data, size_t size) {
#if defined(_WIN32)
    FILE* stream = test_support::stream_with(std::string(reinterpret_cast<const char*>(data), size));
#else
    // fmemopen refuses a zero-size buffer on some C libraries.
    FILE* stream = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fopen("/dev/null", "rb");
#endif
    if (stream == nullptr) fuzz_finding("cannot open the input as a stream");
    return stream;
}

FILE* fuzz_open_output() {
#if defined(_WIN32)
    return test_support::stream_with("");
#else
    FILE* stream = open_memstream(&output_bytes, &output_size);
    if (stream == nullptr) fuzz_finding("cannot open a memory stream");
    return stream;
#endif
}

std::string fuzz_close_output(FILE* output) {
#if defined(_WIN32)
    std::string bytes = test_support::read_all(output);
    fclose(output);
#else
    // The close comes before the copy: open_memstream brings the pointer and size up to date only
    // on a flush or close.
    fclose(output);
    std::string bytes(output_bytes, output_size);
    free(output_bytes);
    output_bytes = nullptr;
#endif
    return bytes;
}

void fuzz_finding(const char* what) {
    fprintf(stderr, "fuzz finding: %s\n", what);
    abort();
}
