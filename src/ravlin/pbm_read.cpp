// PBM reading: the portable bitmap format, plain (P1) and raw (P4).
//
//   magic      "P1" or "P4"
//   header     width and height in decimal, separated by whitespace (blank,
//              tab, CR, LF, VT, FF); "#" starts a comment that runs to the
//              end of its line, anywhere in the header
//   raster     rows top to bottom, pixels left to right, 1 black, 0 white
//     P1:      the characters "0" and "1", whitespace between them optional
//     P4:      exactly one whitespace character (or a comment line) after
//              the height, then per row (width + 7) / 8 bytes, first pixel
//              in the most significant bit; bits past the width are ignored
//
// Nothing after an image's last pixel is read, so images may follow one
// another on a stream; whitespace between them is skipped (a plain writer
// ends its last row with a line end), but not before the first. Every
// header number is checked against its limit before it is used.
#include "pbm_plain_pack.h"
#include "pm_record.h"
#include "ravlin.h"


namespace {

constexpr int plain_format = ('P' << 8) | '1';
constexpr int raw_format = ('P' << 8) | '4';

bool is_digit(int c) { return c >= '0' && c <= '9'; }

[[noreturn]] void report_bad_character(FILE* stream, int c, int row) {
    char shown[16] = "";
    if (c > ' ' && c < 127) snprintf(shown, sizeof shown, "'%c' ", c);
    pm_error("%s: unexpected character %s(0x%02X) in row %d of the image data "
             "(a plain PBM raster holds only 0, 1, whitespace and comments)",
             pm_stream_name(stream), shown, c, row);
}

// The input ended, or failed, inside the header.
[[noreturn]] void report_truncated_header(FILE* stream) { pm_report_early_end(stream, "image header is truncated"); }

// Returns the line end that closes the comment, or EOF.
int skip_comment(pm_record* record) {
    int c;
    do {
        c = pm_getc(record);
    } while (c != EOF && !pbm_ends_comment(c));
    return c;
}

// The first character that is neither whitespace nor part of a comment, or EOF.
int skip_space_and_comments(pm_record* record) {
    for (;;) {
        int c = pm_getc(record);
        if (c == '#') {
            skip_comment(record);
        } else if (!pbm_is_whitespace(c)) {
            return c;
        }
    }
}

// What the input is instead of PBM, named by its first bytes (count of
// them read already): read only here, where the run ends anyway.
[[noreturn]] void report_not_pbm(FILE* stream, const unsigned char* read, size_t count) {
    pm_format format = pm_format_of_stream(stream, read, count);
    const char* name = pm_stream_name(stream);
    switch (format.kind) {
        case pm_format_kind::wm:
            pm_error("%s: is a CMU window manager bitmap, not a PBM image; wm2pbm converts it to PBM", name);
        case pm_format_kind::pbm_behind_mark:
            pm_error("%s: starts with a UTF-8 byte-order mark (EF BB BF) before its P1 or P4; "
                     "a PBM image starts with P1 or P4",
                     name);
        case pm_format_kind::pnm:
        case pm_format_kind::other:
            pm_error("%s: is %s; a PBM bitmap is needed (an image tool can convert it: "
                     PM_SEE_DOCS("Converting other images") ")",
                     name, format.description);
        default: pm_error("%s: not a PBM image (it starts with neither P1 nor P4)", name);
    }
}

// The magic number. Whitespace before it is skipped where an image came
// before on the stream. A first byte that is not "P" is named at once: on
// a pipe, the second may never come.
int read_format(FILE* stream, bool follows_image) {
    pm_record* record = pm_record_of(stream);
    int first = pm_getc(record);
    while (follows_image && pbm_is_whitespace(first)) first = pm_getc(record);
    if (first == EOF) {
        pm_report_early_end(stream, follows_image ? "no image after the last one" : "input is empty, not a PBM image");
    }
    unsigned char read[2] = {static_cast<unsigned char>(first), 0};
    if (first != 'P') report_not_pbm(stream, read, 1);
    int second = pm_getc(record);
    // A read that failed says nothing of what the input is.
    if (record->read_error != 0) report_truncated_header(stream);
    if (second == '1') return plain_format;
    if (second == '4') return raw_format;
    read[1] = static_cast<unsigned char>(second);
    report_not_pbm(stream, read, second == EOF ? 1 : 2);
}

// A decimal dimension, at most limit; leaves the character after it unread.
int read_dimension(FILE* stream, const char* what, int limit) {
    const char* name = pm_stream_name(stream);
    pm_record* record = pm_record_of(stream);
    int c = skip_space_and_comments(record);
    if (c == EOF) report_truncated_header(stream);
    if (c == '-') pm_error("%s: negative %s in the image header", name, what);
    if (!is_digit(c)) pm_error("%s: %s in the image header is not a number", name, what);
    long long value = 0;
    for (; is_digit(c); c = pm_getc(record)) {
        value = value * 10 + (c - '0');
        if (value > limit) pm_error("%s: %s is too large (at most %d)", name, what, limit);
    }
    if (c != EOF && c != '#' && !pbm_is_whitespace(c)) {
        pm_error("%s: %s in the image header is not a number", name, what);
    }
    if (c != EOF) ungetc(c, stream);
    return static_cast<int>(value);
}

// One character at a time, as the format defines the raster: the reference
// that the packed reader (pbm_plain_pack.cpp) is held to, kept as plain as
// it can be. Nothing after the row's last pixel is read.
void read_plain_pixels(FILE* stream, unsigned char* row, int count) {
    pm_record* record = pm_record_of(stream);
    // What the packed reader read ahead is not in the stream any more.
    if (record->read_ahead) {
        pm_error("%s: pbm_readpbmrow cannot go on with a plain image that pbm_readpbmrows_packed began",
                 pm_stream_name(stream));
    }
    for (int x = 0; x < count;) {
        int c = pm_getc(record);
        if (c == '0' || c == '1') {
            row[x++] = static_cast<unsigned char>(c - '0');
        } else if (c == '#') {
            skip_comment(record);
        } else if (c == EOF) {
            pm_count_pixels(stream, static_cast<uint64_t>(x));
            pm_report_short_raster(stream);
        } else if (!pbm_is_whitespace(c)) {
            report_bad_character(stream, c, pm_raster_row(stream, static_cast<uint64_t>(x)));
        }
    }
    pm_count_pixels(stream, static_cast<uint64_t>(count));
}

void read_raw_pixels(FILE* stream, unsigned char* row, int count) {
    pm_record* record = pm_record_of(stream);
    for (int x = 0; x < count; x += 8) {
        int byte = pm_getc(record);
        if (byte == EOF) pm_report_short_raster(stream);
        int bits = count - x < 8 ? count - x : 8;
        for (int bit = 0; bit < bits; ++bit) row[x + bit] = static_cast<unsigned char>((byte >> (7 - bit)) & 1);
    }
    pm_count_pixels(stream, static_cast<uint64_t>(count));
}

void check_format(int format) {
    if (format != plain_format && format != raw_format) pm_error("unknown PBM format code %d", format);
}

}  // namespace

void pbm_readpbminit(FILE* stream, int* width, int* height, int* format) {
    // The stream is the library's from here on, also if the header fails.
    pm_begin_raster(stream, 0, 0);
    pm_record* record = pm_record_of(stream);
    *format = read_format(stream, record->held_image);
    int after_magic = pm_getc(record);
    if (after_magic != '#' && !pbm_is_whitespace(after_magic)) {
        if (after_magic == EOF) report_truncated_header(stream);
        pm_error("%s: not a PBM image (no whitespace after its magic number)", pm_stream_name(stream));
    }
    ungetc(after_magic, stream);
    *width = read_dimension(stream, "width", pbm_max_width);
    *height = read_dimension(stream, "height", INT32_MAX);

    // The header ends with one whitespace character or with a comment line.
    // A raw raster starts right after it; a plain one after any further
    // whitespace and comments, where it has a pixel (an image of none ends
    // here, and must not wait for input that need not come).
    int end = pm_getc(record);
    if (end == '#') end = skip_comment(record);
    if (end == EOF) report_truncated_header(stream);
    if (*format == plain_format && *width > 0 && *height > 0) {
        int first = skip_space_and_comments(record);
        if (first != EOF) ungetc(first, stream);
    }
    if (record->read_error != 0) report_truncated_header(stream);
    record->held_image = true;
    pm_begin_raster(stream, *width, *height);
}

bool pbm_format_is_raw(int format) { return format == raw_format; }

void pbm_readpbmrow(FILE* stream, unsigned char* row, int count, int format) {
    check_format(format);
    if (format == raw_format) {
        read_raw_pixels(stream, row, count);
    } else {
        read_plain_pixels(stream, row, count);
    }
}

namespace {

// Plain rows, packed as they are parsed: as many as fit the first
// allocation, or one wider row that grows as it fills.
int read_plain_rows_packed(FILE* stream, pm_growing_row* row, int width, int rows) {
    auto stride = static_cast<size_t>(pm_packed_row_of(width).bytes);
    if (stride == 0) return rows;
    size_t batch = pm_rows_in_batch(stride, rows);
    if (batch > 1) pm_growrow(row, 0, batch * stride);
    pm_record* record = pm_record_of(stream);
    record->read_ahead = true;
    uint64_t pixels_in_image =
        static_cast<uint64_t>(record->width) * static_cast<uint64_t>(record->rows) - record->pixels;
    int complete = 0;
    pbm_plain_stop stop = pbm_plain_pack_rows(record, row, width, static_cast<int>(batch), pixels_in_image, &complete);
    // Whole rows go out first; the next call stops at the same place again
    // and reports it.
    if (stop == pbm_plain_stop::rows_done || complete > 0) return complete;
    if (stop == pbm_plain_stop::input_ended) pm_report_short_raster(stream);
    report_bad_character(stream, pbm_plain_bad_character(record), pm_raster_row(stream, 0));
}

}  // namespace

int pbm_readpbmrows_packed(FILE* stream, pm_growing_row* row, int width, int rows, int format) {
    check_format(format);
    if (rows <= 0) return 0;
    if (format == raw_format) return pm_read_whole_rows(stream, row, width, rows);
    int complete = read_plain_rows_packed(stream, row, width, rows);
    pm_count_pixels(stream, static_cast<uint64_t>(complete) * static_cast<uint64_t>(width));
    return complete;
}
