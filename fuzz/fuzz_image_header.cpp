// The header reader on any bytes: it must read none past them (the
// sanitizers see to that), name the format that pm_format_of names, hold
// sizes only when sized, keep every icon entry inside the input, and give
// the limits' verdict that the sizes and places it holds call for; a sized GIF or
// icon has frames, and an icon's size is that of its largest entry.
#include "fuzz_input.h"
#include "ravlin.h"

namespace {

const char* description_of(const char* bytes, size_t size) {
    return pm_format_of(reinterpret_cast<const unsigned char*>(bytes), size).description;
}

bool fits(uint32_t width, uint32_t height) {
    return width <= pm_max_side && height <= pm_max_side && uint64_t{width} * height <= pm_max_pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pm_image_header header = pm_read_image_header(data, size);

    pm_format named = size == 0 ? pm_format{pm_format_kind::unknown, nullptr}
                                : pm_format_of(data, size < pm_format_bytes ? size : pm_format_bytes);
    if (header.format.kind != named.kind || header.format.description != named.description) fuzz_finding("format differs");

    bool sized = header.status == pm_header_status::sized;
    bool failed = header.status == pm_header_status::cut || header.status == pm_header_status::damaged;
    if (failed != (header.problem != nullptr)) fuzz_finding("a problem without a failure, or a failure without one");
    if (!sized && (header.width != 0 || header.height != 0 || !header.frames.empty())) fuzz_finding("sizes without a sized header");

    bool icon = header.format.description == description_of("\0\0\1\0\1\0\0\0\0\0", 10) ||
                header.format.description == description_of("\0\0\2\0\1\0\0\0\0\0", 10);
    bool gif = header.format.description == description_of("GIF89a", 6);
    if (sized && (icon || gif) && header.frames.empty()) fuzz_finding("a GIF or an icon sized without a frame");
    bool an_entrys_size = !icon || !sized;
    for (const pm_image_frame& frame : header.frames) {
        if (icon && uint64_t{frame.data_offset} + frame.data_size > size) fuzz_finding("an icon entry outside the input");
        if (icon && frame.width == header.width && frame.height == header.height) an_entrys_size = true;
        if (icon && uint64_t{frame.width} * frame.height > uint64_t{header.width} * header.height) fuzz_finding("an icon entry larger than the icon");
        if (!icon && (frame.data_offset != 0 || frame.data_size != 0 || frame.png)) fuzz_finding("entry data in a frame of no icon");
    }
    if (!an_entrys_size) fuzz_finding("an icon's size is none of its entries'");

    bool expected = fits(header.width, header.height);
    // Each frame by its size and by where it ends on its screen.
    for (const pm_image_frame& frame : header.frames) {
        expected = expected && fits(frame.width, frame.height) && fits(frame.left + frame.width, frame.top + frame.height);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    bool within = pm_image_within_limits(header, &width, &height);
    if (within != expected) fuzz_finding("the limits' verdict differs");
    if (!within && fits(width, height)) fuzz_finding("the size past the limits fits them");
    return 0;
}
