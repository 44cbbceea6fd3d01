// PBM writing: the header, then packed rows, raw as they are (fill bits
// cleared) or plain as lines of digits.
#include "pm_stdio.h"
#include "ravlin.h"

#include <cstring>

namespace {

constexpr size_t plain_line_digits = 70;

void write_or_fail(FILE* stream, const void* bytes, size_t size) {
    if (pm_fwrite_fast(bytes, 1, size, stream) != size) pm_write_error();
}

// Each byte's eight pixels as the digits "0" and "1", first pixel first.
struct digit_table {
    char digits[256][8];
    constexpr digit_table() : digits() {
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit) digits[byte][bit] = static_cast<char>('0' + ((byte >> (7 - bit)) & 1));
        }
    }
};
constexpr digit_table digit_of;

// Plain rows, each on lines of at most 70 digits: a line is spelled out a
// byte (8 digits) at a time from the table, then goes into a batch that is
// written when full.
void write_plain_rows(FILE* stream, const unsigned char* bits, size_t width, size_t stride, size_t rows) {
    char batch[pm_batch_size];
    size_t used = 0;
    for (size_t row = 0; row < rows; ++row, bits += stride) {
        for (size_t start = 0; start < width; start += plain_line_digits) {
            size_t count = width - start < plain_line_digits ? width - start : plain_line_digits;
            if (used + count + 1 > sizeof batch) {
                write_or_fail(stream, batch, used);
                used = 0;
            }
            // The bytes that hold the line's digits: it starts at a multiple
            // of 70, so at most 7 digits before it share its first byte, and
            // 77 digits take 10 bytes at most.
            constexpr size_t line_bytes = (plain_line_digits + 7 + 7) / 8;
            char line[line_bytes * 8];
            const unsigned char* first = bits + start / 8;
            size_t byte_count = (start % 8 + count + 7) / 8;
            for (size_t byte = 0; byte < byte_count && byte < line_bytes; ++byte) {
                memcpy(line + 8 * byte, digit_of.digits[first[byte]], 8);
            }
            memcpy(batch + used, line + start % 8, count);
            used += count;
            batch[used++] = '\n';
        }
    }
    write_or_fail(stream, batch, used);
}

}  // namespace

void pbm_writepbminit(FILE* stream, int width, int height, bool plain) {
    if (fprintf(stream, "%s\n%d %d\n", plain ? "P1" : "P4", width, height) < 0) pm_write_error();
}

void pbm_writepbmrows_packed(FILE* stream, unsigned char* bits, int width, int rows, bool plain) {
    pm_packed_row layout = pm_packed_row_of(width);
    auto stride = static_cast<size_t>(layout.bytes);
    if (stride == 0 || rows <= 0) return;
    for (size_t row_end = stride - 1; row_end < stride * static_cast<size_t>(rows); row_end += stride) {
        bits[row_end] &= static_cast<unsigned char>(~layout.fill_mask);
    }
    if (!plain) {
        write_or_fail(stream, bits, stride * static_cast<size_t>(rows));
        return;
    }
    write_plain_rows(stream, bits, static_cast<size_t>(width), stride, static_cast<size_t>(rows));
}
