// Plain PBM rows, packed eight pixels to a byte as they are parsed.
//
// The characters come in chunks of at most as many characters as the image
// has pixels left (each pixel takes at least one character), so nothing
// after the image's last pixel is ever read. Within a chunk, 16 characters
// are classified at a time: which are digits ("0" or "1": the byte with its
// low bit cleared is "0"), their values (the low bit, gathered with the
// first character in bit 15, as a packed row holds pixels), and, where the
// window is not all digits, which are whitespace. From these:
//
//   - a window of 16 digits is taken whole;
//   - so is a window of 8 digit-whitespace pairs ("0 1 1 0 ", the other
//     common layout), the whitespace dropped;
//   - and a window of digits (one at least) around one run of whitespace
//     (a line end: LF, CR LF), which a shift removes;
//   - a run of digits or of pairs that starts a window is taken, up to the
//     end of a row;
//   - anything else (other whitespace, a comment, a bad byte, the last few
//     characters of a chunk) goes one character at a time through the
//     exact path, which also makes every message.
//
// The classifier is SSE2 where the build targets it, and otherwise plain
// 64-bit words; both give the same masks, and both are always tested.
#include "pbm_plain_pack.h"

#include "pm_stdio.h"
#include "ravlin.h"

#include "pm_simd.h"

#include <cstdlib>
#include <cstring>

namespace {

// ---- classifying 16 characters ----

struct digit_masks {
    unsigned digits;  // bit i: character i is "0" or "1"
    unsigned values;  // bit 15 - i: character i's low bit (its pixel, for a digit)
};

uint64_t load_little_endian(const unsigned char* bytes) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
    return word;
}

constexpr uint64_t every_byte(unsigned char value) { return 0x0101010101010101ull * value; }

// 0x80 in exactly the bytes of word that are 0.
uint64_t zero_bytes(uint64_t word) {
    constexpr uint64_t low7 = every_byte(0x7F);
    return ~(((word & low7) + low7) | word) & every_byte(0x80);
}

// The low bit of each byte gathered into 8 bits: byte i into bit i, or, the
// first byte first, into bit 7 - i.
unsigned gather_low_bits(uint64_t ones) { return static_cast<unsigned>((ones * 0x0102040810204080ull) >> 56); }
unsigned gather_low_bits_first_high(uint64_t ones) {
    return static_cast<unsigned>((ones * 0x8040201008040201ull) >> 56);
}

struct portable_classifier {
    static digit_masks digits(const unsigned char* characters) {
        uint64_t low = load_little_endian(characters);
        uint64_t high = load_little_endian(characters + 8);
        auto digit_bits = [](uint64_t word) {
            return gather_low_bits(zero_bytes((word & every_byte(0xFE)) ^ every_byte('0')) >> 7);
        };
        return {digit_bits(low) | digit_bits(high) << 8,
                gather_low_bits_first_high(low & every_byte(1)) << 8 | gather_low_bits_first_high(high & every_byte(1))};
    }

    // Bit i: byte i of word is whitespace (blank, or tab to CR: 9 to 13).
    static unsigned whitespace_bits(uint64_t word) {
        uint64_t low7 = word & every_byte(0x7F);
        uint64_t controls = (low7 + every_byte(0x80 - 9)) & ~(low7 + every_byte(0x80 - 14)) & ~word & every_byte(0x80);
        return gather_low_bits((zero_bytes(word ^ every_byte(' ')) | controls) >> 7);
    }

    // Bit i: character i is whitespace.
    static unsigned whitespace(const unsigned char* characters) {
        return whitespace_bits(load_little_endian(characters)) | whitespace_bits(load_little_endian(characters + 8)) << 8;
    }

    static bool pairs(const unsigned char* characters, unsigned* values);
};

// Whether 32 characters are 16 pairs of a digit and whitespace, and if so
// the digits' values, the first in bit 15: the layout "0 1 1 0 ..." that
// many producers write, taken 16 pixels at a time.
bool portable_classifier::pairs(const unsigned char* characters, unsigned* values) {
    unsigned gathered = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t word = load_little_endian(characters + 8 * i);
        if ((word & 0x00FE00FE00FE00FEull) != 0x0030003000300030ull) return false;
        if ((whitespace_bits(word) & 0xAA) != 0xAA) return false;
        // The low bits of bytes 0, 2, 4, 6 into bits 63, 62, 61, 60.
        auto four = static_cast<unsigned>(((word & 0x0001000100010001ull) * 0x8000400020001000ull) >> 60);
        gathered |= four << (12 - 4 * i);
    }
    *values = gathered;
    return true;
}

#if defined(PBM2WM_HAVE_SSE2)
struct sse2_classifier {
    static unsigned digit_bits(__m128i bytes) {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8('0'))));
    }

    // The low bits, the first byte's in bit 15: the bytes in reverse order,
    // so that movemask puts the first in bit 15, each shifted left by 7, so
    // that its low bit is its top bit.
    static unsigned value_bits(__m128i bytes) {
        __m128i reversed = _mm_shuffle_epi32(bytes, 0x1B);
        reversed = _mm_shufflehi_epi16(_mm_shufflelo_epi16(reversed, 0xB1), 0xB1);
        reversed = _mm_or_si128(_mm_slli_epi16(reversed, 8), _mm_srli_epi16(reversed, 8));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi64(reversed, 7)));
    }

    static unsigned whitespace_bits(__m128i bytes) {
        // Tab to CR are 9 to 13: less 9, at most 4 (unsigned, saturating).
        __m128i controls =
            _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(9)), _mm_set1_epi8(4)), _mm_setzero_si128());
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), controls)));
    }

    static __m128i load(const unsigned char* characters) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
    }

    static digit_masks digits(const unsigned char* characters) {
        __m128i bytes = load(characters);
        return {digit_bits(bytes), value_bits(bytes)};
    }

    static unsigned whitespace(const unsigned char* characters) { return whitespace_bits(load(characters)); }

    // The even characters of 32 packed into 16, and the odd ones.
    static bool pairs(const unsigned char* characters, unsigned* values) {
        __m128i first = load(characters);
        __m128i second = load(characters + 16);
        __m128i low_bytes = _mm_set1_epi16(0x00FF);
        __m128i even = _mm_packus_epi16(_mm_and_si128(first, low_bytes), _mm_and_si128(second, low_bytes));
        __m128i odd = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
        if ((digit_bits(even) & whitespace_bits(odd)) != 0xFFFF) return false;
        *values = value_bits(even);
        return true;
    }
};
bool use_sse2 = true;
#endif

int count_trailing_zeros(unsigned value) {  // value != 0
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(value);
#else
    int count = 0;
    for (; (value & 1) == 0; value >>= 1) ++count;
    return count;
#endif
}

// The values of the even characters (the digits of digit-whitespace
// pairs), the first in bit 7.
unsigned pair_values(unsigned values) {
    unsigned v = (values >> 1) & 0x5555;
    v = (v | v >> 1) & 0x3333;
    v = (v | v >> 2) & 0x0F0F;
    return (v | v >> 4) & 0x00FF;
}

// How many digit-whitespace pairs start the window.
unsigned leading_pairs(unsigned digits, unsigned whitespace) {
    unsigned pair_starts = digits & (whitespace >> 1) & 0x5555u;
    return static_cast<unsigned>(count_trailing_zeros(~(pair_starts | 0xAAAAu))) / 2;
}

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

// Bits gathered at the top of a word and stored four bytes at a time, into
// a row (or batch of rows) that may grow as it fills.
struct bit_sink {
    pm_growing_row* row;
    size_t size;      // the bytes the rows will take in the buffer
    size_t position;  // the next byte to store
    uint64_t bits = 0;
    int count = 0;

    // Room for bytes more, where the rows take that many.
    void make_room(size_t bytes) {
        size_t wanted = position + bytes < size ? position + bytes : size;
        while (row->capacity < wanted) pm_growrow(row, row->capacity, size);
    }

    // count bits, the first in bit count - 1 of value; room must be made.
    void add(unsigned value, int bits_added) {
        bits |= static_cast<uint64_t>(value) << (64 - count - bits_added);
        count += bits_added;
        if (count >= 32) {
            store_big_endian(row->bytes + position, static_cast<uint32_t>(bits >> 32));
            position += 4;
            bits <<= 32;
            count -= 32;
        }
    }

    // The row's last bits, filled with 0 to a whole byte.
    void end_row() {
        make_room(4);
        for (; count > 0; count -= 8) {
            row->bytes[position++] = static_cast<unsigned char>(bits >> 56);
            bits <<= 8;
        }
        bits = 0;
        count = 0;
    }
};

// ---- the characters of the raster ----

// The characters come from the stream's look-ahead (pm_record.h), read in
// whole 64 KiB blocks: stdio passes a read of whole buffers (4 KiB) straight
// to the system, without a copy through its buffer. The rest of the
// look-ahead holds what a window left over.

// Blank, tab, LF, VT, FF, CR: the whitespace of PBM.
struct whitespace_table {
    bool is[256];
    constexpr whitespace_table() : is() {
        for (int c = 0; c < 256; ++c) is[c] = pbm_is_whitespace(c);
    }
};
constexpr whitespace_table whitespace_of;

// Keeps the characters not yet parsed and reads more after them: never
// more than pixels_left in all, so the look-ahead ends at or before the
// image's last pixel. Returns how many characters it holds.
size_t refill(pm_record* record, uint64_t pixels_left) {
    pm_lookahead* in = &record->lookahead;
    if (in->bytes == nullptr) {
        in->bytes = static_cast<unsigned char*>(malloc(pm_lookahead_capacity));
        if (in->bytes == nullptr) pm_error("out of memory (a look-ahead of %d bytes)", static_cast<int>(pm_lookahead_capacity));
    }
    size_t kept = in->end - in->at;
    memmove(in->bytes, in->bytes + in->at, kept);
    in->at = 0;
    in->end = kept;
    if (pixels_left > kept) {
        uint64_t wanted = pixels_left - kept;
        size_t room = pm_lookahead_capacity - kept;
        size_t asked = wanted < room ? static_cast<size_t>(wanted) : room / pm_lookahead_block * pm_lookahead_block;
        in->end += pm_read(record, in->bytes + kept, asked);
    }
    return in->end;
}

// Skips a comment up to the end of its line, or to the end of the
// look-ahead; the line end itself is whitespace.
void skip_comment(pm_lookahead* in) {
    while (in->at < in->end && in->bytes[in->at] != '\n' && in->bytes[in->at] != '\r') ++in->at;
}

bool all_whitespace(const unsigned char* characters, int count) {
    for (int i = 0; i < count; ++i) {
        if (!whitespace_of.is[characters[i]]) return false;
    }
    return true;
}

// Whole windows, while the row has 16 pixels or more to go and the chunk
// 16 characters: every window taken holds 16 characters and 8 to 16
// pixels, or 32 characters of pairs and 16 pixels. Returns how many pixels
// were taken.
template <typename classifier>
uint64_t take_whole_windows(pm_lookahead* in, uint64_t row_left, bit_sink* sink) {
    const unsigned char* at = in->bytes + in->at;
    const unsigned char* last = in->bytes + in->end - 16;
    uint64_t left = row_left;
    sink->make_room((static_cast<size_t>(last - at) + 16) / 8 + 8);
    // The sink's state in locals, which stay in registers.
    uint64_t bits = sink->bits;
    int held = sink->count;
    unsigned char* out = sink->row->bytes + sink->position;
    auto put = [&](unsigned pixels, int count) {
        bits |= static_cast<uint64_t>(pixels) << (64 - held - count);
        held += count;
        if (held >= 32) {
            store_big_endian(out, static_cast<uint32_t>(bits >> 32));
            out += 4;
            bits <<= 32;
            held -= 32;
        }
    };
    digit_masks masks{};
    bool masks_known = false;  // the masks of the window at "at", from the turn before
    while (at <= last && left >= 16) {
        if (!masks_known) masks = classifier::digits(at);
        masks_known = false;
        if (masks.digits == 0xFFFF && at + 16 <= last && left >= 32) {
            // Two windows of digits are 32 pixels, a store of their own.
            digit_masks next = classifier::digits(at + 16);
            if (next.digits == 0xFFFF) {
                bits |= static_cast<uint64_t>(masks.values << 16 | next.values) << (32 - held);
                store_big_endian(out, static_cast<uint32_t>(bits >> 32));
                out += 4;
                bits <<= 32;
                at += 32;
                left -= 32;
                continue;
            }
            // The first alone; the second's masks serve the next turn.
            put(masks.values, 16);
            at += 16;
            left -= 16;
            masks = next;
            masks_known = true;
            continue;
        }
        unsigned pixels = masks.values;
        int count = 16;
        size_t characters = 16;
        if (masks.digits == 0x5555 && at + 16 <= last && classifier::pairs(at, &pixels)) {
            characters = 32;
        } else if (masks.digits == 0x5555 && leading_pairs(masks.digits, classifier::whitespace(at)) == 8) {
            pixels = pair_values(masks.values);
            count = 8;
        } else if (masks.digits != 0xFFFF) {
            // Digits (one at least) around one run of characters that are
            // not, which must be whitespace (a line end: a byte or two):
            // the digits after the run move up over it.
            unsigned gaps = ~masks.digits & 0xFFFF;
            if (masks.digits == 0 || ((gaps + (gaps & (0u - gaps))) & gaps) != 0) break;
            int start = count_trailing_zeros(gaps);
            int length = count_trailing_zeros(~(gaps >> start));
            if (!all_whitespace(at + start, length)) break;
            int after = 16 - start - length;
            pixels = (masks.values >> (16 - start)) << after | (masks.values & ((1u << after) - 1));
            count = 16 - length;
        }
        put(pixels, count);
        at += characters;
        left -= static_cast<unsigned>(count);
    }
    sink->bits = bits;
    sink->count = held;
    sink->position = static_cast<size_t>(out - sink->row->bytes);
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
        sink->add(pair_values(masks.values) >> (8 - taken), static_cast<int>(taken));
        in->at += 2 * static_cast<size_t>(taken);
    } else {
        sink->add(masks.values >> (16 - taken), static_cast<int>(taken));
        in->at += taken;
    }
    return taken;
}

template <typename classifier>
pbm_plain_stop pack_rows(pm_record* record, bit_sink* sink, int width, int rows, size_t stride, uint64_t pixels_left_in_image,
                         int* complete) {
    pm_lookahead* in = &record->lookahead;
    bool in_comment = false;
    for (int r = 0; r < rows; ++r) {
        sink->position = stride * static_cast<size_t>(r);
        for (uint64_t row_left = static_cast<uint64_t>(width); row_left > 0;) {
            size_t available = in->end - in->at;
            // Keep the windows whole while the image may have more to read.
            if (available < 16 && pixels_left_in_image > available) available = refill(record, pixels_left_in_image);
            if (available == 0) return pbm_plain_stop::input_ended;
            if (in_comment) {
                skip_comment(in);
                in_comment = in->at == in->end;
                continue;
            }
            if (available >= 16) {
                uint64_t taken = row_left >= 16 ? take_whole_windows<classifier>(in, row_left, sink) : 0;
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
                sink->add(static_cast<unsigned>(c - '0'), 1);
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

}  // namespace

bool pbm_plain_use_simd(bool on) {
#if defined(PBM2WM_HAVE_SSE2)
    use_sse2 = on;
    return true;
#else
    (void)on;
    return false;
#endif
}

pbm_plain_stop pbm_plain_pack_rows(pm_record* record, pm_growing_row* row, int width, int rows,
                                   uint64_t pixels_in_image, int* complete) {
    auto stride = static_cast<size_t>(pm_packed_row_of(width).bytes);
    bit_sink sink{row, stride * static_cast<size_t>(rows), 0};
    *complete = 0;
#if defined(PBM2WM_HAVE_SSE2)
    if (use_sse2) return pack_rows<sse2_classifier>(record, &sink, width, rows, stride, pixels_in_image, complete);
#endif
    return pack_rows<portable_classifier>(record, &sink, width, rows, stride, pixels_in_image, complete);
}

int pbm_plain_bad_character(const pm_record* record) {
    const pm_lookahead& in = record->lookahead;
    return in.at < in.end ? in.bytes[in.at] : -1;
}
