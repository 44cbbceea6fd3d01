// The CMU window manager bitmap writer: header, then one bit per pixel.
#include "wm_writer.h"

#include "pm_simd.h"
#include "wm_invert.h"
#include "pm_stdio.h"
#include "ravlin.h"

#include <cstring>

namespace {

// One writer per process. bits_held runs 0 to 8: a completed byte stays in
// pending_byte until the next pixel (or wm_finish_raster) sends it;
// next_shift is the bit that the next pixel takes.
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

// Writes the byte being filled and starts the next. putc fails only when
// it flushes its buffer, so this costs a compare per byte and stops a run
// at its first failed write.
void wm_emit_byte() {
    if (pm_putc_fast(pending_byte, output()) == EOF) pm_write_error();
    reset_state();
}

// The raster a batch at a time.
unsigned char batch[pm_batch_size];

// Rows narrower than 16 bytes get their white fill from a mask laid over
// the whole batch: it repeats every 16 rows (a whole number of 16-byte
// vectors), and the batch holds a whole number of those periods, so that
// every batch starts on a row. Made for each row size as far as the rows
// reach, so that a small icon pays for a small mask.
constexpr size_t narrow = 16;
unsigned char fill_pattern[pm_batch_size];
size_t pattern_stride = 0;
unsigned char pattern_mask = 0;
size_t pattern_made = 0;

// The batch size for rows of stride bytes, with the mask made for total
// bytes of them (or the whole batch).
size_t narrow_batch_size(size_t stride, unsigned char fill_mask, size_t total) {
    size_t period = stride * narrow;
    size_t size = pm_batch_size / period * period;
    size_t needed = (total + period - 1) / period * period;
    if (needed > size) needed = size;
    if (stride != pattern_stride || fill_mask != pattern_mask) {
        pattern_stride = stride;
        pattern_mask = fill_mask;
        pattern_made = 0;
    }
    if (pattern_made < needed) {
        memset(fill_pattern + pattern_made, 0, needed - pattern_made);
        for (size_t row_end = pattern_made + stride - 1; row_end < needed; row_end += stride) fill_pattern[row_end] = fill_mask;
        pattern_made = needed;
    }
    return size;
}

#if defined(PBM2WM_HAVE_SSE2) || defined(PBM2WM_SSE2_CHOSEN_AT_START)
// batch = ~from | fill_pattern, 64 bytes at a time: returns how many it did.
PBM2WM_SIMD_FUNCTION size_t invert_with_fill_sse2(const unsigned char* from, size_t length) {
    const __m128i ones = _mm_set1_epi8(-1);
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        for (size_t k = i; k < i + 64; k += 16) {
            __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
            __m128i fill = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fill_pattern + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(batch + k), _mm_or_si128(_mm_xor_si128(bits, ones), fill));
        }
    }
    return i;
}
#endif

// batch = ~from | fill_pattern, for length bytes.
void invert_with_fill(const unsigned char* from, size_t length) {
    size_t i = 0;
#if defined(PBM2WM_HAVE_SSE2)
    i = invert_with_fill_sse2(from, length);
#elif defined(PBM2WM_SSE2_CHOSEN_AT_START)
    if (pm_sse2_chosen()) i = invert_with_fill_sse2(from, length);
#endif
#if !defined(PBM2WM_HAVE_SSE2) && defined(__i386__)
    // A word at a time where the build targets no SIMD (wm_invert_bytes).
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t bits, fill;
        memcpy(&bits, from + i, sizeof bits);
        memcpy(&fill, fill_pattern + i, sizeof fill);
        bits = ~bits | fill;
        memcpy(batch + i, &bits, sizeof bits);
    }
#endif
    for (; i < length; ++i) batch[i] = static_cast<unsigned char>(~from[i] | fill_pattern[i]);
}

// PBM has 1 for black, the bitmap 1 for white: bytes go out inverted, and
// the last byte of each row gets its white fill. Writes all the rows' bytes
// but the very last, a batch at a time.
void write_rows_inverted(const unsigned char* bits, size_t stride, size_t rows, unsigned char fill_mask) {
    bool narrow_rows = stride < narrow;
    size_t total = stride * rows - 1;
    size_t size = narrow_rows ? narrow_batch_size(stride, fill_mask, total) : pm_batch_size;
    for (size_t start = 0; start < total; start += size) {
        size_t length = total - start < size ? total - start : size;
        const unsigned char* from = bits + start;
        if (narrow_rows) {
            invert_with_fill(from, length);
        } else {
            wm_invert_bytes(batch, from, length);
            for (size_t row_end = (start / stride + 1) * stride - 1; row_end < start + length; row_end += stride) {
                batch[row_end - start] |= fill_mask;
            }
        }
        if (pm_fwrite_fast(batch, 1, length, output()) != length) pm_write_error();
    }
}

void check_header_write(int result) {
    if (result == -1) pm_write_error();
}

}  // namespace

void wm_set_output(FILE* stream) { output_stream = stream; }

void wm_write_header(int32_t height, int32_t width) {
    check_header_write(pm_writebiglong(output(), static_cast<int32_t>(wm_magic)));
    check_header_write(pm_writebiglong(output(), width));
    check_header_write(pm_writebiglong(output(), height));
    check_header_write(pm_writebigshort(output(), static_cast<int16_t>(wm_depth)));
    reset_state();
}

// A completed byte leaves first, then the pixel takes its bit, 1 for white.
void wm_add_pixel(uint8_t value) {
    if (bits_held == 8) wm_emit_byte();
    if (value == 0) pending_byte = static_cast<uint8_t>(pending_byte + (1 << next_shift));
    ++bits_held;
    --next_shift;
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
