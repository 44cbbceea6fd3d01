#include "wm_read.h"

#include "pm_record.h"
#include "wm_format.h"

namespace {

int32_t read_field(FILE* stream) {
    int32_t value = 0;
    if (pm_readbiglong(stream, &value) == -1) pm_report_early_end(stream, "bitmap header is truncated");
    return value;
}

void check_size(FILE* stream, const char* what, int32_t value, int32_t limit) {
    const char* name = pm_stream_name(stream);
    if (value < 0) pm_error("%s: negative %s in the bitmap header", name, what);
    if (value > limit) pm_error("%s: %s is too large for a PBM image (at most %d)", name, what, limit);
}

// What the input is instead of a bitmap, named by its first bytes (the
// magic read already, as it stood): read only here, where the run ends
// anyway.
[[noreturn]] void report_not_bitmap(FILE* stream, uint32_t magic) {
    const unsigned char read[4] = {static_cast<unsigned char>(magic >> 24), static_cast<unsigned char>(magic >> 16),
                                   static_cast<unsigned char>(magic >> 8), static_cast<unsigned char>(magic)};
    pm_format format = pm_format_of_stream(stream, read, sizeof read);
    const char* name = pm_stream_name(stream);
    switch (format.kind) {
        case pm_format_kind::pbm:
        case pm_format_kind::pbm_behind_mark:
            pm_error("%s: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one", name);
        case pm_format_kind::pnm:
        case pm_format_kind::other:
            pm_error("%s: is %s, not a CMU window manager bitmap (an image tool can convert it: "
                     PM_SEE_DOCS("Converting other images") ")", name, format.description);
        default: pm_error("%s: not a CMU window manager bitmap (it does not start with F1 00 40 BB)", name);
    }
}

}  // namespace

void wm_readwminit(FILE* stream, int* width, int* height) {
    // The stream is the library's from here on, also if the header fails.
    pm_begin_raster(stream, 0, 0);
    const char* name = pm_stream_name(stream);
    int first = pm_getc(pm_record_of(stream));
    if (first == EOF) pm_report_early_end(stream, "input is empty, not a CMU window manager bitmap");
    ungetc(first, stream);
    auto magic = static_cast<uint32_t>(read_field(stream));
    constexpr uint32_t swapped_magic = (wm_magic >> 24) | (wm_magic >> 8 & 0xFF00u) | (wm_magic << 8 & 0xFF0000u) | wm_magic << 24;
    if (magic == swapped_magic) {
        pm_error("%s: a CMU window manager bitmap with its bytes swapped (BB 40 00 F1), "
                 "as a little-endian writer leaves it; the format is big-endian",
                 name);
    }
    if (magic != wm_magic) report_not_bitmap(stream, magic);
    int32_t declared_width = read_field(stream);
    int32_t declared_height = read_field(stream);
    int16_t depth = 0;
    if (pm_readbigshort(stream, &depth) == -1) pm_report_early_end(stream, "bitmap header is truncated");
    if (depth == static_cast<int16_t>(wm_depth << 8)) {
        pm_error("%s: bitmap depth with its bytes swapped (01 00), as a little-endian writer leaves it; "
                 "the format is big-endian",
                 name);
    }
    if (depth != wm_depth) pm_error("%s: bitmap depth is %d; only depth 1 (black and white) can be converted", name, depth);
    check_size(stream, "width", declared_width, pbm_max_width);
    check_size(stream, "height", declared_height, INT32_MAX);
    *width = declared_width;
    *height = declared_height;
    pm_begin_raster(stream, declared_width, declared_height);
}

int wm_readrows_packed(FILE* stream, pm_growing_row* row, int width, int rows) {
    int complete = pm_readrows_packed(stream, row, pm_packed_row_of(width).bytes, rows);
    if (complete == 0 && rows > 0) pm_report_short_raster(stream);
    pm_count_pixels(stream, static_cast<uint64_t>(complete) * static_cast<uint64_t>(width));
    return complete;
}
