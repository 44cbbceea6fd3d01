// The CMU window manager bitmap writer: header, then one bit per pixel.
#include "wm_writer.h"

#include "../ravlin/pm_stdio.h"
#include "../ravlin/ravlin.h"

namespace {

constexpr int32_t wm_magic = static_cast<int32_t>(0xF10040BBu);
constexpr int16_t wm_depth = 1;

// One writer per process. bits_held runs 0 to 8: a completed byte stays
// here until the next pixel (or wm_finish_raster) sends it.
uint8_t pending_byte = 0;
int32_t bits_held = 0;
int32_t next_shift = 0;

FILE* output_stream = nullptr;

FILE* output() { return output_stream != nullptr ? output_stream : stdout; }

void reset_state() {
    pending_byte = 0;
    bits_held = 0;
    next_shift = 7;
}

void wm_emit_byte() {
    pm_putc_fast(pending_byte, output());
    reset_state();
}

// PBM has 1 for black, the bitmap 1 for white: bytes go out inverted, and
// the last byte of each row gets its white fill. Writes all the rows' bytes
// but the very last, a buffer at a time (whole rows where they fit), so that
// narrow rows cost a few instructions each rather than a call each.
void write_rows_inverted(const unsigned char* bits, size_t stride, size_t rows, unsigned char fill) {
    unsigned char buffer[8192];
    size_t total = stride * rows - 1;
    size_t pass = stride <= sizeof buffer ? sizeof buffer / stride * stride : sizeof buffer;
    for (size_t start = 0; start < total; start += pass) {
        size_t length = total - start < pass ? total - start : pass;
        for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(~bits[start + i]);
        for (size_t row_end = (start / stride + 1) * stride - 1; row_end < start + length; row_end += stride) {
            buffer[row_end - start] |= fill;
        }
        pm_fwrite_fast(buffer, 1, length, output());
    }
}

void check_header_write(int result) {
    if (result == -1) pm_error("write error");
}

}  // namespace

void wm_set_output(FILE* stream) { output_stream = stream; }

void wm_write_header(int32_t height, int32_t width) {
    check_header_write(pm_writebiglong(output(), wm_magic));
    check_header_write(pm_writebiglong(output(), width));
    check_header_write(pm_writebiglong(output(), height));
    check_header_write(pm_writebigshort(output(), wm_depth));
    reset_state();
}

void wm_add_pixel(uint8_t value) {
    if (bits_held == 8) wm_emit_byte();
    // No branch on the value: random pixels would mispredict half of them.
    pending_byte = static_cast<uint8_t>(pending_byte + ((value == 0) << next_shift));
    ++bits_held;
    --next_shift;
}

void wm_add_row_bits(const unsigned char* bits, int width) { wm_add_rows_bits(bits, width, 1); }

void wm_add_rows_bits(const unsigned char* bits, int width, int rows) {
    if (width <= 0 || rows <= 0) return;
    size_t stride = (static_cast<size_t>(width) + 7) / 8;
    int fill_bits = (8 - width % 8) % 8;
    if (bits_held != 0 && bits_held != 8) {
        // Not on a byte boundary: only the pixel path can place these bits.
        for (size_t row = 0; row < static_cast<size_t>(rows); ++row, bits += stride) {
            for (int x = 0; x < width; ++x) wm_add_pixel((bits[x / 8] >> (7 - x % 8)) & 1);
            for (int fill = 0; fill < fill_bits; ++fill) wm_add_pixel(0);
        }
        return;
    }
    if (bits_held == 8) wm_emit_byte();
    auto fill = static_cast<unsigned char>((1u << fill_bits) - 1);
    size_t total = stride * static_cast<size_t>(rows);
    if (total > 1) write_rows_inverted(bits, stride, static_cast<size_t>(rows), fill);
    // The very last byte, filled, is held back like any completed byte.
    pending_byte = static_cast<uint8_t>(~bits[total - 1] | fill);
    bits_held = 8;
    next_shift = -1;
}

void wm_finish_raster() {
    if (bits_held > 0) wm_emit_byte();
}

void wm_flush_output() {
    FILE* stream = output();
    if (fflush(stream) != 0 || ferror(stream)) pm_error("write error");
}
