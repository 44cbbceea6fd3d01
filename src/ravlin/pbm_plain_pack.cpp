// Plain PBM rows, packed eight pixels to a byte as they are parsed.
//
// The characters come from the stream's look-ahead (pbm_plain_input.h),
// which never holds a character after the image's last pixel. Within it,
// 16 characters are classified at a time (pbm_plain_classify.h): digits,
// their values and, where the window is not all digits, whitespace. From
// these:
//
//   - two windows of 16 digits are taken as 32 pixels, one as 16;
//   - so are 32 characters, or a window, of digit-whitespace pairs
//     ("0 1 1 0 ", the other common layout), the whitespace dropped;
//   - and a window of digits (one at least) around one run of whitespace
//     (a line end: LF, CR LF), which a shift removes;
//   - a run of digits or of pairs that starts a window is taken, up to the
//     end of a row;
//   - anything else (other whitespace, a comment, a bad byte, the last few
//     characters of the look-ahead) goes one character at a time through
//     the exact path, which also makes every message.
//
// Every pixel goes into the row through one bit writer.
#include "pbm_plain_pack.h"

#include "pbm_plain_classify.h"
#include "pbm_plain_input.h"
#include "ravlin.h"

#include <cstring>

#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
#include <cpuid.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define PBM2WM_NOINLINE __attribute__((noinline))
#define PBM2WM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define PBM2WM_NOINLINE
#define PBM2WM_ALWAYS_INLINE inline
#endif

namespace {

using namespace pbm_plain;

#if defined(PBM2WM_HAVE_SIMD_CLASSIFIER)
#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
// cpuid's leaf 1 names SSE2 in bit 26 of EDX.
bool processor_has_simd() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}
#else
constexpr bool processor_has_simd() { return true; }
#endif
const bool simd_runs = processor_has_simd();
bool use_simd = simd_runs;
#endif

// ---- writing bits into a packed row ----

void store_big_endian(unsigned char* out, uint32_t value) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    value = __builtin_bswap32(value);
    memcpy(out, &value, sizeof value);
#else
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
#endif
}

// Bits gathered at the top of a word and stored four bytes at a time; the
// room for them must be there.
struct bit_writer {
    unsigned char* out;  // where the next four bytes go
    uint64_t bits;       // the bits not yet stored, the first in bit 63
    int held;            // how many: 0 to 31 between calls

    // count bits (1 to 32), the first in bit count - 1 of value.
    void put(uint32_t value, int count) {
        bits |= static_cast<uint64_t>(value) << (64 - held - count);
        held += count;
        if (held >= 32) {
            store_big_endian(out, static_cast<uint32_t>(bits >> 32));
            out += 4;
            bits <<= 32;
            held -= 32;
        }
    }

    // 32 bits at once: always one store, and as many bits held after it.
    void put32(uint32_t value) {
        bits |= static_cast<uint64_t>(value) << (32 - held);
        store_big_endian(out, static_cast<uint32_t>(bits >> 32));
        out += 4;
        bits <<= 32;
    }
};

// The rows being packed, in a buffer that may grow as they fill (so the
// writer is kept as a position, and made afresh after the room is made),
// and the bits not yet stored.
struct bit_sink {
    pm_growing_row* row;
    size_t size;  // the bytes the rows will take in the buffer
    size_t position = 0;
    uint64_t bits = 0;
    int held = 0;

    void start_row(size_t at) {
        position = at;
        bits = 0;
        held = 0;
    }

    // Room for bytes more, where the rows take that many.
    void make_room(size_t bytes) {
        size_t wanted = position + bytes < size ? position + bytes : size;
        while (row->capacity < wanted) pm_growrow(row, row->capacity, size);
    }

    bit_writer writer() const { return {row->bytes + position, bits, held}; }
    void take(const bit_writer& writer) {
        position = static_cast<size_t>(writer.out - row->bytes);
        bits = writer.bits;
        held = writer.held;
    }

    // Through a writer of its own; room must be made.
    void put(uint32_t value, int count) {
        bit_writer writer = this->writer();
        writer.put(value, count);
        take(writer);
    }

    // The row's last bits, filled with 0 to a whole byte.
    void end_row() {
        make_room(4);
        for (; held > 0; held -= 8) {
            row->bytes[position++] = static_cast<unsigned char>(bits >> 56);
            bits <<= 8;
        }
    }
};

// ---- parsing the raster ----

// Blank, tab, LF, VT, FF, CR, by table.
struct whitespace_table {
    bool is[256];
    constexpr whitespace_table() : is() {
        for (int c = 0; c < 256; ++c) is[c] = pbm_is_whitespace(c);
    }
};
constexpr whitespace_table whitespace_of;

bool all_whitespace(const unsigned char* characters, int count) {
    for (int i = 0; i < count; ++i) {
        if (!whitespace_of.is[characters[i]]) return false;
    }
    return true;
}

// Whether the set bits of a window's mask form one unbroken run: adding the
// lowest set bit carries through the run and clears it, so that no bit of
// the mask is left set (a second run would keep its bits).
constexpr bool is_one_run(unsigned bits) { return ((bits + (bits & (0u - bits))) & bits) == 0; }

// The pixels of a window whose digits stand around one gap of length
// characters at mask bit start: the window's values, as the classifier
// lays them out, with the values on either side of the gap joined.
constexpr unsigned close_up_gap(unsigned values, int start, int length) {
    int after = 16 - start - length;
    return (values >> (16 - start)) << after | (values & ((1u << after) - 1));
}

// Whole windows, while the row has 16 pixels or more to go and the look-ahead
// 16 characters: every window taken holds 16 characters and 8 to 16
// pixels, or 32 characters of pairs and 16 pixels. Returns how many pixels
// were taken. Its state is in locals, and each of its runs (digits, pairs)
// asks one question a turn of where it may stop.
//
// The loop is a function of its own, never inlined: inside a large caller
// (all of main, under link-time optimisation) the registers go to the
// caller's values and the loop's masks, constants and writer spill to the
// stack, and its speed would hang on code anywhere else. Where the SIMD classifier is compiled for SIMD
// alone (32-bit x86), the loop is inlined instead into a function of its
// own for each classifier (whole_windows), which alone takes the target.
#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
#define PBM2WM_LOOP_FUNCTION PBM2WM_ALWAYS_INLINE
#define PBM2WM_LOOP_WRAPPER PBM2WM_NOINLINE
#else
#define PBM2WM_LOOP_FUNCTION PBM2WM_NOINLINE
#define PBM2WM_LOOP_WRAPPER inline
#endif
template <typename classifier>
PBM2WM_LOOP_FUNCTION uint64_t take_whole_windows(pm_lookahead* in, uint64_t row_left, bit_sink* sink) {
    const unsigned char* at = in->bytes + in->at;
    const unsigned char* last = in->bytes + in->end - 16;
    uint64_t left = row_left;
    sink->make_room((static_cast<size_t>(last - at) + 16) / 8 + 8);
    // A copy of the sink's writer, which stays in registers.
    bit_writer writer = sink->writer();
    while (at <= last && left >= 16) {
        digit_masks masks = classifier::digits(at);
        if (masks.digits == 0xFFFF && at + 16 <= last && left >= 32) {
            // Two windows of digits are 32 pixels, a store of their own.
            digit_masks next = classifier::digits(at + 16);
            if (next.digits == 0xFFFF) {
                writer.put32(masks.values << 16 | next.values);
                at += 32;
                left -= 32;
                continue;
            }
            // The first alone; the second, not all digits, is taken below.
            writer.put(masks.values, 16);
            at += 16;
            left -= 16;
            masks = next;
        }
        unsigned pixels = masks.values;
        int count = 16;
        if (masks.digits == 0x5555 && at + 16 <= last && classifier::pairs(at, &pixels)) {
            // Pairs go on as they went: the next 32 characters are tried as
            // pairs first, without the digits' masks, as many times as the
            // look-ahead and the row have room for (counted once, so that
            // each turn asks one question of them).
            auto room = static_cast<uint64_t>(last - at + 16) / 32;
            uint64_t turns = room < left / 16 ? room : left / 16;
            do {
                writer.put(pixels, 16);
                at += 32;
                left -= 16;
            } while (--turns > 0 && classifier::pairs(at, &pixels));
            continue;
        } else if (masks.digits == 0x5555 && leading_pairs(masks.digits, classifier::whitespace(at)) == 8) {
            pixels = pair_values(masks.values);
            count = 8;
        } else if (masks.digits != 0xFFFF) {
            // Digits (one at least) around one gap of characters that are
            // not, which must be whitespace (a line end: a byte or two):
            // the digits after the gap move up over it.
            unsigned gaps = ~masks.digits & 0xFFFF;
            if (masks.digits == 0 || !is_one_run(gaps)) break;
            int start = count_trailing_zeros(gaps);
            int length = count_trailing_zeros(~(gaps >> start));
            if (!all_whitespace(at + start, length)) break;
            pixels = close_up_gap(masks.values, start, length);
            count = 16 - length;
        }
        writer.put(pixels, count);
        at += 16;
        left -= static_cast<unsigned>(count);
    }
    sink->take(writer);
    in->at = static_cast<size_t>(at - in->bytes);
    return row_left - left;
}

// The run of digits, or of digit-whitespace pairs, that starts the window,
// at most row_left pixels of it. Returns how many pixels were taken.
template <typename classifier>
unsigned take_window_start(pm_lookahead* in, uint64_t row_left, bit_sink* sink) {
    const unsigned char* at = in->bytes + in->at;
    digit_masks masks = classifier::digits(at);
    if ((masks.digits & 1) == 0) return 0;
    auto run = static_cast<unsigned>(count_trailing_zeros(~masks.digits));  // 1 to 16 digits
    unsigned pairs = run == 1 ? leading_pairs(masks.digits, classifier::whitespace(at)) : 0;
    unsigned available = pairs > 0 ? pairs : run;
    unsigned taken = available < row_left ? available : static_cast<unsigned>(row_left);
    sink->make_room(8);
    if (pairs > 0) {
        sink->put(pair_values(masks.values) >> (8 - taken), static_cast<int>(taken));
        in->at += 2 * static_cast<size_t>(taken);
    } else {
        sink->put(masks.values >> (16 - taken), static_cast<int>(taken));
        in->at += taken;
    }
    return taken;
}

// The loop over whole windows with each classifier; the SIMD one compiled
// for SIMD where the build targets none, as is everything that calls the
// classifier.
PBM2WM_LOOP_WRAPPER uint64_t whole_windows(portable_classifier, pm_lookahead* in, uint64_t row_left, bit_sink* sink) {
    return take_whole_windows<portable_classifier>(in, row_left, sink);
}
#if defined(PBM2WM_HAVE_SIMD_CLASSIFIER)
PBM2WM_LOOP_WRAPPER PBM2WM_SIMD_FUNCTION uint64_t whole_windows(simd_classifier, pm_lookahead* in, uint64_t row_left,
                                                            bit_sink* sink) {
    return take_whole_windows<simd_classifier>(in, row_left, sink);
}
#endif

template <typename classifier>
pbm_plain_stop pack_rows(pm_record* record, bit_sink* sink, int width, int rows, size_t stride, uint64_t pixels_left_in_image,
                         int* complete) {
    pm_lookahead* in = &record->lookahead;
    bool in_comment = false;
    for (int r = 0; r < rows; ++r) {
        sink->start_row(stride * static_cast<size_t>(r));
        for (uint64_t row_left = static_cast<uint64_t>(width); row_left > 0;) {
            size_t available = in->end - in->at;
            // Keep the windows whole while the image may have more to read.
            if (available < 16 && pixels_left_in_image > available) available = pbm_plain_refill(record, pixels_left_in_image);
            if (available == 0) return pbm_plain_stop::input_ended;
            if (in_comment) {
                pbm_plain_skip_comment(in);
                in_comment = in->at == in->end;
                continue;
            }
            if (available >= 16) {
                uint64_t taken = row_left >= 16 ? whole_windows(classifier{}, in, row_left, sink) : 0;
                if (taken == 0) taken = take_window_start<classifier>(in, row_left, sink);
                if (taken > 0) {
                    row_left -= taken;
                    pixels_left_in_image -= taken;
                    continue;
                }
            }
            // One character, exactly.
            int c = in->bytes[in->at];
            if (c == '0' || c == '1') {
                sink->make_room(4);
                sink->put(static_cast<unsigned>(c - '0'), 1);
                ++in->at;
                --row_left;
                --pixels_left_in_image;
            } else if (c == '#') {
                ++in->at;
                in_comment = true;
            } else if (whitespace_of.is[c]) {
                ++in->at;
            } else {
                return pbm_plain_stop::bad_character;
            }
        }
        sink->end_row();
        *complete = r + 1;
    }
    return pbm_plain_stop::rows_done;
}

// The packer of each classifier: the SIMD one's is compiled for SIMD where
// the build targets none, and only it.
pbm_plain_stop pack_rows_portable(pm_record* record, bit_sink* sink, int width, int rows, size_t stride,
                                                  uint64_t pixels_left_in_image, int* complete) {
    return pack_rows<portable_classifier>(record, sink, width, rows, stride, pixels_left_in_image, complete);
}

#if defined(PBM2WM_HAVE_SIMD_CLASSIFIER)
PBM2WM_SIMD_FUNCTION pbm_plain_stop pack_rows_simd(pm_record* record, bit_sink* sink, int width, int rows,
                                                                   size_t stride, uint64_t pixels_left_in_image,
                                                                   int* complete) {
    return pack_rows<simd_classifier>(record, sink, width, rows, stride, pixels_left_in_image, complete);
}
#endif

}  // namespace

#if defined(PBM2WM_SSE2_CHOSEN_AT_START)
bool pm_sse2_chosen() { return use_simd; }
#endif

bool pbm_plain_use_simd(bool on) {
#if defined(PBM2WM_HAVE_SIMD_CLASSIFIER)
    use_simd = on && simd_runs;
    return simd_runs;
#else
    (void)on;
    return false;
#endif
}

bool pbm_plain_simd_chosen() {
#if defined(PBM2WM_HAVE_SIMD_CLASSIFIER)
    return use_simd;
#else
    return false;
#endif
}

pbm_plain_stop pbm_plain_pack_rows(pm_record* record, pm_growing_row* row, int width, int rows,
                                   uint64_t pixels_in_image, int* complete) {
    auto stride = static_cast<size_t>(pm_packed_row_of(width).bytes);
    bit_sink sink{row, stride * static_cast<size_t>(rows), 0};
    *complete = 0;
#if defined(PBM2WM_HAVE_SIMD_CLASSIFIER)
    if (pbm_plain_simd_chosen()) return pack_rows_simd(record, &sink, width, rows, stride, pixels_in_image, complete);
#endif
    return pack_rows_portable(record, &sink, width, rows, stride, pixels_in_image, complete);
}

int pbm_plain_bad_character(const pm_record* record) {
    const pm_lookahead& in = record->lookahead;
    return in.at < in.end ? in.bytes[in.at] : -1;
}
