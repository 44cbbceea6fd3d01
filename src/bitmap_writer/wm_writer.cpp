// The CMU window manager bitmap writer: header, then one bit per pixel.
#include "wm_writer.h"

#include "pm_stdio.h"
#include "ravlin.h"

using wm_state::bits_held;
using wm_state::next_shift;
using wm_state::pending_byte;

namespace {

FILE* output() { return wm_state::output_stream(); }

void reset_state() {
    pending_byte = 0;
    bits_held = 0;
    next_shift = 7;
}

// PBM has 1 for black, the bitmap 1 for white: bytes go out inverted, and
// the last byte of each row gets its white fill. Writes all the rows' bytes
// but the very last, a buffer at a time, so that narrow rows cost a few
// instructions each rather than a call each.
void write_rows_inverted(const unsigned char* bits, size_t stride, size_t rows, unsigned char fill_mask) {
    unsigned char buffer[8192];
    size_t total = stride * rows - 1;
    for (size_t start = 0; start < total; start += sizeof buffer) {
        size_t length = total - start < sizeof buffer ? total - start : sizeof buffer;
        for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(~bits[start + i]);
        for (size_t row_end = (start / stride + 1) * stride - 1; row_end < start + length; row_end += stride) {
            buffer[row_end - start] |= fill_mask;
        }
        pm_fwrite_fast(buffer, 1, length, output());
    }
}

void check_header_write(int result) {
    if (result == -1) pm_write_error();
}

}  // namespace

void wm_set_output(FILE* stream) { wm_state::output = stream; }

void wm_write_header(int32_t height, int32_t width) {
    check_header_write(pm_writebiglong(output(), static_cast<int32_t>(wm_magic)));
    check_header_write(pm_writebiglong(output(), width));
    check_header_write(pm_writebiglong(output(), height));
    check_header_write(pm_writebigshort(output(), static_cast<int16_t>(wm_depth)));
    reset_state();
}

void wm_add_rows_packed(const unsigned char* bits, int width, int rows) {
    if (width <= 0 || rows <= 0) return;
    if (bits_held != 0 && bits_held != 8) pm_error("packed rows must start on a byte boundary");
    if (bits_held == 8) wm_emit_byte();
    pm_packed_row layout = pm_packed_row_of(width);
    auto stride = static_cast<size_t>(layout.bytes);
    size_t total = stride * static_cast<size_t>(rows);
    if (total > 1) write_rows_inverted(bits, stride, static_cast<size_t>(rows), layout.fill_mask);
    // The very last byte, filled, is held back like any completed byte.
    pending_byte = static_cast<uint8_t>(~bits[total - 1] | layout.fill_mask);
    bits_held = 8;
    next_shift = -1;
}

void wm_finish_raster() {
    if (bits_held > 0) wm_emit_byte();
}

void wm_flush_output() {
    pm_flush_output(output());
}
