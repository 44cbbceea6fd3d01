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

// PBM, given by mistake: "P1" or "P4", then whitespace or a comment.
bool starts_like_pbm(uint32_t first_four) {
    auto byte = [first_four](int index) { return static_cast<int>(first_four >> (24 - 8 * index) & 0xFF); };
    int after = byte(2);
    return byte(0) == 'P' && (byte(1) == '1' || byte(1) == '4') && (pbm_is_whitespace(after) || after == '#');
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
    if (starts_like_pbm(magic)) {
        pm_error("%s: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one", name);
    }
    if (magic != wm_magic) pm_error("%s: not a CMU window manager bitmap (it does not start with F1 00 40 BB)", name);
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
