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
// Only the first image of a stream is read; whatever follows it is left.
// Every header number is checked against its limit before it is used.
#include "pm_stdio.h"
#include "ravlin.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int plain_format = ('P' << 8) | '1';
constexpr int raw_format = ('P' << 8) | '4';

// For messages only: where in the raster the reader is.
int rows_read = 0;
int rows_declared = 0;

bool is_pbm_whitespace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The stream ended (or failed) where more was needed.
[[noreturn]] void report_missing(FILE* stream, const char* what) {
    if (ferror(stream)) pm_error("%s: read error: %s", pm_stream_name(stream), strerror(errno));
    pm_error("%s: %s", pm_stream_name(stream), what);
}

[[noreturn]] void report_short_row(FILE* stream) {
    char what[128];
    snprintf(what, sizeof what, "image data ends early, in row %d of %d", rows_read + 1,
             rows_declared);
    report_missing(stream, what);
}

void skip_comment(FILE* stream) {
    int c;
    do {
        c = getc(stream);
    } while (c != '\n' && c != '\r' && c != EOF);
}

// The first character that is neither whitespace nor part of a comment, or EOF.
int skip_space_and_comments(FILE* stream) {
    for (;;) {
        int c = getc(stream);
        if (c == '#') {
            skip_comment(stream);
        } else if (!is_pbm_whitespace(c)) {
            return c;
        }
    }
}

int read_format(FILE* stream) {
    int first = getc(stream);
    if (first == EOF) report_missing(stream, "input is empty, not a PBM image");
    int second = getc(stream);
    const char* name = pm_stream_name(stream);
    if (first == 'P') {
        switch (second) {
            case '1': return plain_format;
            case '4': return raw_format;
            case '2':
            case '5': pm_error("%s: is a PGM (graymap) image; a PBM bitmap is needed", name);
            case '3':
            case '6': pm_error("%s: is a PPM (pixmap) image; a PBM bitmap is needed", name);
            case '7': pm_error("%s: is a PAM image; a PBM bitmap is needed", name);
            default: break;
        }
    }
    pm_error("%s: not a PBM image (it starts with neither P1 nor P4)", name);
}

// A decimal dimension, at most limit; leaves the character after it unread.
int read_dimension(FILE* stream, const char* what, int limit) {
    const char* name = pm_stream_name(stream);
    int c = skip_space_and_comments(stream);
    if (c == EOF) report_missing(stream, "image header is truncated");
    if (c == '-') pm_error("%s: negative %s in the image header", name, what);
    if (!is_digit(c)) pm_error("%s: %s in the image header is not a number", name, what);
    long long value = 0;
    for (; is_digit(c); c = getc(stream)) {
        value = value * 10 + (c - '0');
        if (value > limit) pm_error("%s: %s is too large (at most %d)", name, what, limit);
    }
    if (c != EOF && c != '#' && !is_pbm_whitespace(c)) {
        pm_error("%s: %s in the image header is not a number", name, what);
    }
    if (c != EOF) ungetc(c, stream);
    return static_cast<int>(value);
}

void check_format(int format) {
    if (format != plain_format && format != raw_format) pm_error("unknown PBM format code %d", format);
}

}  // namespace

void pbm_readpbminit(FILE* stream, int* width, int* height, int* format) {
    *format = read_format(stream);
    int after_magic = getc(stream);
    if (after_magic != '#' && !is_pbm_whitespace(after_magic)) {
        if (after_magic == EOF) report_missing(stream, "image header is truncated");
        pm_error("%s: not a PBM image (no whitespace after its magic number)", pm_stream_name(stream));
    }
    ungetc(after_magic, stream);
    *width = read_dimension(stream, "width", pbm_max_width);
    *height = read_dimension(stream, "height", INT32_MAX);

    // The header ends with one whitespace character or with a comment line.
    // A raw raster starts right after it; a plain one after any further
    // whitespace and comments.
    int end = getc(stream);
    if (end == '#') skip_comment(stream);
    if (*format == plain_format) {
        int first = skip_space_and_comments(stream);
        if (first != EOF) ungetc(first, stream);
    }
    if (ferror(stream)) report_missing(stream, "image header is truncated");
    rows_read = 0;
    rows_declared = *height;
}

bool pbm_format_is_raw(int format) { return format == raw_format; }

void pbm_readpbmrow(FILE* stream, unsigned char* row, int width, int format) {
    check_format(format);
    if (format == raw_format) {
        for (int x = 0; x < width; x += 8) {
            int byte = pm_getc_fast(stream);
            if (byte == EOF) report_short_row(stream);
            int count = width - x < 8 ? width - x : 8;
            for (int bit = 0; bit < count; ++bit) row[x + bit] = (byte >> (7 - bit)) & 1;
        }
    } else {
        for (int x = 0; x < width; ++x) {
            int c;
            do {
                c = pm_getc_fast(stream);
            } while (is_pbm_whitespace(c));
            if (c == '0' || c == '1') {
                row[x] = static_cast<unsigned char>(c - '0');
            } else if (c == EOF) {
                report_short_row(stream);
            } else {
                pm_error("%s: unexpected character 0x%02X in row %d of the image data "
                         "(a plain PBM raster holds only 0, 1 and whitespace)",
                         pm_stream_name(stream), c, rows_read + 1);
            }
        }
    }
    ++rows_read;
}

void pbm_readpbmrow_bits(FILE* stream, unsigned char* bits, int width, int format) {
    check_format(format);
    if (format != raw_format) pm_error("packed rows can be read from raw PBM only");
    size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    if (fread(bits, 1, bytes, stream) != bytes) report_short_row(stream);
    if (width % 8 != 0) bits[bytes - 1] &= static_cast<unsigned char>(0xFF00 >> (width % 8));
    ++rows_read;
}
