// The web page's module: the programs' conversions on bytes in memory, for
// the page's worker, and what a file is and whether its size is taken,
// read from its header before the browser decodes it. A failure becomes a message in the page's words, and
// the module lives on: pm_error's handler throws, the library has closed
// the input by then, the row buffers free themselves as the exception
// passes, and the output stream is closed here, so nothing a failed file
// held stays behind for the next one.
#include "convert_pbm.h"
#include "convert_wm.h"
#include "picture.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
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
// Of a bitmap read back as PBM: its size, where its raster starts in
// result_bytes, and its black pixels.
uint32_t result_width = 0;
uint32_t result_height = 0;
size_t result_raster = 0;
uint64_t result_black = 0;
// How the last bitmap made from pixels looks beside them (picture_judge):
// 0 plain, 1 blank, 2 all black.
int result_look = 0;
// What the last header read named the file, without its article ("PNG
// image"), for the browser's failure.
std::string header_name;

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
const pm_program picture_program = {"", "", "", "an image", nullptr, ""};

// The raw PBM that wm2pbm writes, "P4\nWIDTH HEIGHT\n" and packed rows
// whose fill bits are clear: its size, its raster, its black pixels.
void read_back_pbm() {
    unsigned width = 0, height = 0;
    int header = 0;
    if (sscanf(result_bytes.c_str(), "P4\n%u %u\n%n", &width, &height, &header) != 2 || header == 0) return;
    result_width = width;
    result_height = height;
    result_raster = static_cast<size_t>(header);
    result_black = 0;
    for (size_t i = result_raster; i < result_bytes.size(); ++i) {
        result_black += static_cast<unsigned>(__builtin_popcount(static_cast<unsigned char>(result_bytes[i])));
    }
}

// The formats the browser decodes for the page.
bool browser_decodes(const pm_image_header& header) {
    static const char* const names[] = {"a PNG image", "a GIF image", "a JPEG image", "a WebP image", "a BMP image",
                                        "an ICO (Windows icon) image", "a CUR (Windows cursor) image"};
    for (const char* name : names) {
        if (header.format.description != nullptr && strcmp(header.format.description, name) == 0) return true;
    }
    return false;
}

const char page_reads[] = "PNG, JPEG, GIF, WebP, BMP, ICO, SVG, PBM or a CMU window manager bitmap";

// A description without its article: "an ICO (Windows icon) image" is
// "ICO (Windows icon) image".
std::string without_article(const char* description) {
    std::string text = description;
    for (const char* article : {"a ", "an "}) {
        if (text.compare(0, strlen(article), article) == 0) return text.substr(strlen(article));
    }
    return text;
}

enum route { route_refused = -1, route_browser = 0, route_pbm = 1, route_bitmap = 2, route_svg = 3 };

// What the page draws as SVG on its own thread, whatever the file's name.
bool page_draws(const pm_image_header& header) {
    const char* description = header.format.description;
    return description != nullptr &&
           (strcmp(description, "an SVG image") == 0 || strcmp(description, "an XML file, perhaps an SVG image") == 0);
}

// Where the page takes a file, from its header alone; the message where it
// is refused.
route route_of(const unsigned char* bytes, size_t size) {
    pm_image_header header = pm_read_image_header(bytes, size);
    header_name = header.format.description != nullptr ? without_article(header.format.description) : "";
    if (page_draws(header)) return route_svg;
    bool own = header.format.kind == pm_format_kind::pbm || header.format.kind == pm_format_kind::pbm_behind_mark ||
               header.format.kind == pm_format_kind::wm;
    if (!own && !browser_decodes(header)) {
        result_message = std::string("not an image this page reads (") + page_reads + ")";
        if (header.format.description != nullptr) result_message = header.format.description + std::string(", ") + result_message;
        return route_refused;
    }
    uint32_t width = 0, height = 0;
    if (header.status == pm_header_status::sized && !pm_image_within_limits(header, &width, &height)) {
        result_message = std::to_string(width) + " by " + std::to_string(height) +
                         " pixels is larger than this page converts (at most " + std::to_string(pm_max_side) +
                         " pixels a side and " + std::to_string(pm_max_pixels / 1000000) + " megapixels)";
        return route_refused;
    }
    // The programs' own readers say what is wrong with their formats.
    if (own) return header.format.kind == pm_format_kind::wm ? route_bitmap : route_pbm;
    if (header.status != pm_header_status::sized) {
        result_message = "the " + header_name + " cannot be read: " +
                         (header.problem != nullptr ? header.problem : "its header ends early");
        return route_refused;
    }
    return route_browser;
}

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

// A bitmap into raw PBM, as wm2pbm converts it, with its size, where its
// raster starts and its black pixels.
EMSCRIPTEN_KEEPALIVE int web_wm_to_pbm(const unsigned char* bytes, size_t size) {
    result_width = result_height = 0;
    result_raster = 0;
    result_black = 0;
    int status = convert_in_memory(bytes, size, wm_program,
                                   [](FILE* input, FILE* output) { convert_wm_to_pbm(input, output, false); });
    if (status == 0) read_back_pbm();
    return status;
}

// RGBA pixels (straight alpha, rows of width pixels) into a bitmap by a
// method (0 icon, 1 silhouette, 2 photo, 3 auto, which takes no threshold)
// and a threshold, and how it looks beside them.
EMSCRIPTEN_KEEPALIVE int web_rgba_to_wm(const unsigned char* rgba, uint32_t width, uint32_t height, int method,
                                        int threshold) {
    static const picture_method methods[] = {picture_method::icon, picture_method::silhouette, picture_method::photo,
                                             picture_method::automatic};
    result_look = 0;
    if (method < 0 || method > 3) {
        result_message = "no such method";
        return -1;
    }
    picture_rgba image = {rgba, width, height, static_cast<size_t>(width) * 4};
    int status = convert_in_memory(nullptr, 0, picture_program, [&](FILE*, FILE* output) {
        wm_set_output(output);
        uint64_t black = picture_write_bitmap(image, methods[method], threshold);
        wm_flush_output();
        picture_look look = picture_judge(image, black);
        result_look = look == picture_look::blank ? 1 : look == picture_look::all_black ? 2 : 0;
    });
    wm_set_output(stdout);
    return status;
}

// Where the page takes a file, from its first bytes: 0 the browser
// decodes it, 1 a PBM image, 2 a bitmap, 3 the page draws it as SVG, -1
// refused (the message).
EMSCRIPTEN_KEEPALIVE int web_route(const unsigned char* bytes, size_t size) {
    result_message.clear();
    return route_of(bytes, size);
}
EMSCRIPTEN_KEEPALIVE const char* web_header_name() { return header_name.c_str(); }
EMSCRIPTEN_KEEPALIVE uint32_t web_result_width() { return result_width; }
EMSCRIPTEN_KEEPALIVE uint32_t web_result_height() { return result_height; }
EMSCRIPTEN_KEEPALIVE size_t web_result_raster() { return result_raster; }
EMSCRIPTEN_KEEPALIVE double web_result_black() { return static_cast<double>(result_black); }
EMSCRIPTEN_KEEPALIVE int web_result_look() { return result_look; }

EMSCRIPTEN_KEEPALIVE const char* web_result_bytes() { return result_bytes.data(); }
EMSCRIPTEN_KEEPALIVE size_t web_result_size() { return result_bytes.size(); }
EMSCRIPTEN_KEEPALIVE const char* web_result_message() { return result_message.c_str(); }

// The bytes the module's allocator has handed out and not taken back: the
// same after a failed conversion as before it.
EMSCRIPTEN_KEEPALIVE size_t web_bytes_in_use() { return static_cast<size_t>(mallinfo().uordblks); }

}  // extern "C"
