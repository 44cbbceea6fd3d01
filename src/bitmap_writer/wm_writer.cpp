// The CMU window manager bitmap writer: header, then one bit per pixel.
#include "wm_writer.h"

#include "pm_simd.h"
#include "wm_invert.h"
#include "pm_stdio.h"
#include "ravlin.h"

#include <cstdlib>
#include <cstring>

namespace {

// One writer per thread, so that threads may each convert an image to a
// stream of their own: all its state below is the thread's. bits_held runs
// 0 to 8: a completed byte stays in pending_byte until the next pixel (or
// wm_finish_raster) sends it; next_shift is the bit that the next pixel
// takes.
thread_local uint8_t pending_byte = 0;
thread_local int32_t bits_held = 0;
thread_local int32_t next_shift = 0;

thread_local FILE* output_stream = nullptr;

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

// Rows narrower than 16 bytes get their white fill from a mask laid over
// the whole batch: it repeats every 16 rows (a whole number of 16-byte
// vectors), and the batch holds a whole number of those periods, so that
// every batch starts on a row. Made for each row size as far as the rows
// reach, so that a small icon pays for a small mask. Each thread's mask is
// on the heap, made at its first narrow rows and freed when the thread
// ends: a 64 KiB array in each thread's own storage would be cleared as
// every thread starts, whether it writes a bitmap or not.
constexpr size_t narrow = 16;
struct fill_pattern_of_thread {
    void* allocation = nullptr;
    unsigned char* bytes = nullptr;  // 16-byte aligned inside it, for the SSE2 loop's aligned loads
    size_t stride = 0;
    unsigned char mask = 0;
    size_t made = 0;
    ~fill_pattern_of_thread() { free(allocation); }
};
thread_local fill_pattern_of_thread fill_pattern;

// The mask for rows of stride bytes, made for total bytes of them (or the
// whole batch), and in *size the batch size for them.
const unsigned char* narrow_fill_pattern(size_t stride, unsigned char fill_mask, size_t total, size_t* size) {
    fill_pattern_of_thread& pattern = fill_pattern;
    size_t period = stride * narrow;
    *size = pm_batch_size / period * period;
    size_t needed = (total + period - 1) / period * period;
    if (needed > *size) needed = *size;
    if (pattern.bytes == nullptr) {
        // 32-bit Windows' malloc aligns to 8 bytes only.
        pattern.allocation = malloc(pm_batch_size + 15);
        if (pattern.allocation == nullptr) pm_error("out of memory (a fill pattern of %d bytes)", static_cast<int>(pm_batch_size));
        auto address = reinterpret_cast<uintptr_t>(pattern.allocation);
        pattern.bytes = static_cast<unsigned char*>(pattern.allocation) + (16 - address % 16) % 16;
    }
    if (stride != pattern.stride || fill_mask != pattern.mask) {
        pattern.stride = stride;
        pattern.mask = fill_mask;
        pattern.made = 0;
    }
    if (pattern.made < needed) {
        memset(pattern.bytes + pattern.made, 0, needed - pattern.made);
        for (size_t row_end = pattern.made + stride - 1; row_end < needed; row_end += stride) pattern.bytes[row_end] = fill_mask;
        pattern.made = needed;
    }
    return pattern.bytes;
}

#if defined(PBM2WM_HAVE_SSE2) || defined(PBM2WM_SSE2_CHOSEN_AT_START)
// to = ~from | fill, 64 bytes at a time: returns how many it did. fill is
// 16-byte aligned.
PBM2WM_SIMD_FUNCTION size_t invert_with_fill_sse2(unsigned char* to, const unsigned char* from, const unsigned char* fill,
                                                  size_t length) {
    const __m128i ones = _mm_set1_epi8(-1);
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        for (size_t k = i; k < i + 64; k += 16) {
            __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
            __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(fill + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_or_si128(_mm_xor_si128(bits, ones), mask));
        }
    }
    return i;
}
#endif

// to = ~from | fill, for length bytes.
void invert_with_fill(unsigned char* to, const unsigned char* from, const unsigned char* fill, size_t length) {
    size_t i = 0;
#if defined(PBM2WM_HAVE_SSE2)
    i = invert_with_fill_sse2(to, from, fill, length);
#elif defined(PBM2WM_SSE2_CHOSEN_AT_START)
    if (pm_sse2_chosen()) i = invert_with_fill_sse2(to, from, fill, length);
#endif
#if !defined(PBM2WM_HAVE_SSE2) && defined(__i386__)
    // A word at a time where the build targets no SIMD (wm_invert_bytes).
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t bits, mask;
        memcpy(&bits, from + i, sizeof bits);
        memcpy(&mask, fill + i, sizeof mask);
        bits = ~bits | mask;
        memcpy(to + i, &bits, sizeof bits);
    }
#endif
    for (; i < length; ++i) to[i] = static_cast<unsigned char>(~from[i] | fill[i]);
}

// PBM has 1 for black, the bitmap 1 for white: bytes go out inverted, and
// the last byte of each row gets its white fill. Writes all the rows' bytes
// but the very last, a batch at a time.
void write_rows_inverted(const unsigned char* bits, size_t stride, size_t rows, unsigned char fill_mask) {
    // On the stack, so that each call's is its own, on any thread.
    unsigned char batch[pm_batch_size];
    bool narrow_rows = stride < narrow;
    size_t total = stride * rows - 1;
    size_t size = pm_batch_size;
    const unsigned char* fill = narrow_rows ? narrow_fill_pattern(stride, fill_mask, total, &size) : nullptr;
    for (size_t start = 0; start < total; start += size) {
        size_t length = total - start < size ? total - start : size;
        const unsigned char* from = bits + start;
        if (narrow_rows) {
            invert_with_fill(batch, from, fill, length);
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
