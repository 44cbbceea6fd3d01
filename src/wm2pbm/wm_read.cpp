#include "wm_read.h"

#include "pm_record.h"
#include "wm_format.h"

namespace {

[[noreturn]] void report_truncated_header(FILE* stream) { pm_report_early_end(stream, "bitmap header is truncated"); }

int32_t read_field(FILE* stream) {
    int32_t value = 0;
    if (pm_readbiglong(stream, &value) == -1) report_truncated_header(stream);
    return value;
}

void check_size(FILE* stream, const char* what, int32_t value, int32_t limit) {
    const char* name = pm_stream_name(stream);
    if (value < 0) pm_error("%s: negative %s in the bitmap header", name, what);
    if (value > limit) pm_error("%s: %s is too large for a PBM image (at most %d)", name, what, limit);
}

// What the input is instead of a bitmap, named by its first bytes (count
// of them read already): read only here, where the run ends anyway.
[[noreturn]] void report_not_bitmap(FILE* stream, const unsigned char* read, size_t count) {
    pm_format format = pm_format_of_stream(stream, read, count);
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

// Whether the count bytes read are the start of the 32-bit value, as its
// big-endian bytes.
bool starts_value(const unsigned char* read, size_t count, uint32_t value) {
    for (size_t i = 0; i < count; ++i) {
        if (read[i] != static_cast<unsigned char>(value >> (24 - 8 * i))) return false;
    }
    return true;
}

constexpr uint32_t swapped_magic = (wm_magic >> 24) | (wm_magic >> 8 & 0xFF00u) | (wm_magic << 8 & 0xFF0000u) | wm_magic << 24;

// The magic number, a byte at a time: a byte that no magic begins with is
// named at once, since on a pipe the next may never come.
uint32_t read_magic(FILE* stream) {
    pm_record* record = pm_record_of(stream);
    unsigned char read[4];
    size_t count = 0;
    for (int c; count < sizeof read && (c = pm_getc(record)) != EOF;) {
        read[count++] = static_cast<unsigned char>(c);
        if (!starts_value(read, count, wm_magic) && !starts_value(read, count, swapped_magic)) {
            report_not_bitmap(stream, read, count);
        }
    }
    if (count == 0) pm_report_early_end(stream, "input is empty, not a CMU window manager bitmap");
    if (count < sizeof read) report_truncated_header(stream);
    return static_cast<uint32_t>(read[0]) << 24 | static_cast<uint32_t>(read[1]) << 16 |
           static_cast<uint32_t>(read[2]) << 8 | read[3];
}

}  // namespace

void wm_readwminit(FILE* stream, int* width, int* height) {
    // The stream is the library's from here on, also if the header fails.
    pm_begin_raster(stream, 0, 0);
    const char* name = pm_stream_name(stream);
    uint32_t magic = read_magic(stream);
    if (magic == swapped_magic) {
        pm_error("%s: a CMU window manager bitmap with its bytes swapped (BB 40 00 F1), "
                 "as a little-endian writer leaves it; the format is big-endian",
                 name);
    }
    int32_t declared_width = read_field(stream);
    int32_t declared_height = read_field(stream);
    int16_t depth = 0;
    if (pm_readbigshort(stream, &depth) == -1) report_truncated_header(stream);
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
    return pm_read_whole_rows(stream, row, width, rows);
}
