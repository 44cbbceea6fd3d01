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
    if (value == 0) pending_byte = static_cast<uint8_t>(pending_byte + (1 << next_shift));
    ++bits_held;
    --next_shift;
}

void wm_add_row_bits(const unsigned char* bits, int width) {
    if (width <= 0) return;
    if (bits_held != 0 && bits_held != 8) {
        // Not on a byte boundary: only the pixel path can place these bits.
        for (int x = 0; x < width; ++x) wm_add_pixel((bits[x / 8] >> (7 - x % 8)) & 1);
        for (int fill = (8 - width % 8) % 8; fill > 0; --fill) wm_add_pixel(0);
        return;
    }
    if (bits_held == 8) wm_emit_byte();

    // Every byte but the last goes out inverted (PBM has 1 for black, the
    // bitmap 1 for white); the last becomes the held-back byte.
    size_t last = (static_cast<size_t>(width) + 7) / 8 - 1;
    unsigned char inverted[8192];
    for (size_t start = 0; start < last; start += sizeof inverted) {
        size_t count = last - start < sizeof inverted ? last - start : sizeof inverted;
        for (size_t i = 0; i < count; ++i) inverted[i] = static_cast<unsigned char>(~bits[start + i]);
        fwrite(inverted, 1, count, output());
    }
    int fill_bits = (8 - width % 8) % 8;
    pending_byte = static_cast<uint8_t>(~bits[last] | ((1u << fill_bits) - 1));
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
