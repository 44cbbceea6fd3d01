// PBM writing: the header, then packed rows, raw as they are (fill bits
// cleared) or plain as lines of digits.
#include "pm_stdio.h"
#include "ravlin.h"

namespace {

constexpr size_t plain_line_digits = 70;

void write_or_fail(FILE* stream, const void* bytes, size_t size) {
    if (pm_fwrite_fast(bytes, 1, size, stream) != size) pm_write_error();
}

// One row of width pixels as lines of at most 70 digits.
void write_plain_row(FILE* stream, const unsigned char* bits, size_t width) {
    char line[plain_line_digits + 1];
    for (size_t start = 0; start < width; start += plain_line_digits) {
        size_t count = width - start < plain_line_digits ? width - start : plain_line_digits;
        for (size_t i = 0; i < count; ++i) {
            size_t x = start + i;
            line[i] = static_cast<char>('0' + ((bits[x / 8] >> (7 - x % 8)) & 1));
        }
        line[count] = '\n';
        write_or_fail(stream, line, count + 1);
    }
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
    for (int row = 0; row < rows; ++row) {
        write_plain_row(stream, bits + static_cast<size_t>(row) * stride, static_cast<size_t>(width));
    }
}
