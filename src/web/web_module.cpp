// The web page's module: the programs' conversions on bytes in memory, for
// the page's worker. A failure becomes a message in the page's words, and
// the module lives on: pm_error's handler throws, the library has closed
// the input by then, the row buffers free themselves as the exception
// passes, and the output stream is closed here, so nothing a failed file
// held stays behind for the next one.
#include "convert_pbm.h"
#include "convert_wm.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <stdexcept>
#include <string>

namespace {

struct conversion_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_failure(const char* message) { throw conversion_failure(message); }

// The last conversion's result, which the page reads through the
// functions below until the next conversion.
std::string result_bytes;
std::string result_message;

// The library's message as the page shows it after the file's own name:
// without the name the library gives a stream it did not open, and without
// the pointers to the programs' documentation (the page has its own).
std::string in_page_words(const char* message) {
    std::string text = message;
    const std::string unnamed = "input: ";
    if (text.compare(0, unnamed.size(), unnamed) == 0) text.erase(0, unnamed.size());
    size_t documentation = text.find(" (an image tool can convert it");
    if (documentation != std::string::npos) text.erase(documentation);
    return text;
}

// Runs a conversion from the given bytes into an output stream in memory;
// 0 on success (the output in result_bytes), -1 with result_message.
template <typename Convert>
int convert_in_memory(const unsigned char* bytes, size_t size, const pm_program& program, Convert convert) {
    pm_set_program(program);
    pm_set_error_handler(throw_failure);
    result_bytes.clear();
    result_message.clear();
    // fmemopen refuses an empty buffer; a byte that is never read stands in.
    static unsigned char nothing = 0;
    FILE* input = fmemopen(size == 0 ? &nothing : const_cast<unsigned char*>(bytes), size == 0 ? 1 : size, "rb");
    char* written = nullptr;
    size_t written_size = 0;
    FILE* output = open_memstream(&written, &written_size);
    if (input == nullptr || output == nullptr) {
        if (input != nullptr) fclose(input);
        if (output != nullptr) fclose(output);
        free(written);
        result_message = "out of memory";
        return -1;
    }
    if (size == 0) fgetc(input);
    int status = 0;
    try {
        convert(input, output);
    } catch (const conversion_failure& failure) {
        result_message = in_page_words(failure.what());
        status = -1;
    } catch (const std::bad_alloc&) {
        result_message = "out of memory";
        status = -1;
    }
    fclose(output);
    if (status == 0) result_bytes.assign(written, written_size);
    free(written);
    return status;
}

const pm_program pbm_program = {"", "", "", "a PBM image", nullptr, ""};
const pm_program wm_program = {"", "", "", "a CMU window manager bitmap", nullptr, ""};

}  // namespace

extern "C" {

// A PBM image (P1 or P4) into a bitmap, as pbm2wm converts it.
EMSCRIPTEN_KEEPALIVE int web_pbm_to_wm(const unsigned char* bytes, size_t size) {
    int status = convert_in_memory(bytes, size, pbm_program, [](FILE* input, FILE* output) {
        wm_set_output(output);
        convert_pbm_to_wm(input);
    });
    // The stream in memory is closed now.
    wm_set_output(stdout);
    return status;
}

// A bitmap into raw PBM, as wm2pbm converts it.
EMSCRIPTEN_KEEPALIVE int web_wm_to_pbm(const unsigned char* bytes, size_t size) {
    return convert_in_memory(bytes, size, wm_program,
                             [](FILE* input, FILE* output) { convert_wm_to_pbm(input, output, false); });
}

EMSCRIPTEN_KEEPALIVE const char* web_result_bytes() { return result_bytes.data(); }
EMSCRIPTEN_KEEPALIVE size_t web_result_size() { return result_bytes.size(); }
EMSCRIPTEN_KEEPALIVE const char* web_result_message() { return result_message.c_str(); }

// The bytes the module's allocator has handed out and not taken back: the
// same after a failed conversion as before it.
EMSCRIPTEN_KEEPALIVE size_t web_bytes_in_use() { return static_cast<size_t>(mallinfo().uordblks); }

}  // extern "C"
