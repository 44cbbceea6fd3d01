// Plain PBM rows, packed eight pixels to a byte as they are parsed.
//
// The characters come in chunks of at most as many characters as the image
// has pixels left (each pixel takes at least one character), so nothing
// after the image's last pixel is ever read. Within a chunk, 16 characters
// are classified at a time, into three masks with bit i for character i:
// digits ("0" or "1": the byte with its low bit cleared is "0"), their
// values (the low bit), and whitespace. From these:
//
//   - a window of digits is taken whole, also when one run of whitespace
//     (a line end: LF, CR LF) sits in it, which a shift removes;
//   - digit-whitespace pairs ("0 1 1 0 ", the other common layout) are
//     taken eight at a time, the whitespace dropped;
//   - a run of digits that starts a window is taken;
//   - anything else (other whitespace, CR, a comment, a bad byte, the last
//     few characters of a chunk) goes one character at a time through the
//     exact path, which also makes every message.
//
// The classifier is SSE2 where the build targets it, and otherwise plain
// 64-bit words; both give the same masks, and both are always tested.
#include "pbm_plain_pack.h"

#include "pm_stdio.h"
#include "ravlin.h"

#include <cstring>

#if defined(PBM2WM_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define PBM2WM_HAVE_SSE2 1
#include <emmintrin.h>
#endif

namespace {

// ---- classifying 16 characters ----

struct window_masks {
    unsigned digits;  // bit i: character i is "0" or "1"
    unsigned values;  // bit i: character i's low bit (its pixel, for a digit)
    unsigned blanks;  // bit i: character i is whitespace (blank, tab, CR, LF, VT, FF)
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

// The low bit of each byte gathered into 8 bits, byte i into bit i.
unsigned gather_low_bits(uint64_t ones) { return static_cast<unsigned>((ones * 0x0102040810204080ull) >> 56); }

window_masks classify_portable_half(const unsigned char* characters) {
    uint64_t word = load_little_endian(characters);
    uint64_t digits = zero_bytes((word & every_byte(0xFE)) ^ every_byte('0'));
    // Tab to CR are 9 to 13: at least 9 and not at least 14, below 128.
    uint64_t low7 = word & every_byte(0x7F);
    uint64_t controls = (low7 + every_byte(0x80 - 9)) & ~(low7 + every_byte(0x80 - 14)) & ~word & every_byte(0x80);
    uint64_t blanks = zero_bytes(word ^ every_byte(' ')) | controls;
    return {gather_low_bits(digits >> 7), gather_low_bits(word & every_byte(1)), gather_low_bits(blanks >> 7)};
}

window_masks classify_portable(const unsigned char* characters) {
    window_masks low = classify_portable_half(characters);
    window_masks high = classify_portable_half(characters + 8);
    return {low.digits | high.digits << 8, low.values | high.values << 8, low.blanks | high.blanks << 8};
}

#if defined(PBM2WM_HAVE_SSE2)
window_masks classify_sse2(const unsigned char* characters) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
    __m128i digits = _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8('0'));
    // Tab to CR are 9 to 13: less 9, at most 4 (unsigned, saturating).
    __m128i controls = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(9)), _mm_set1_epi8(4)), _mm_setzero_si128());
    __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), controls);
    // Shifted left by 7, each byte's low bit becomes its top bit, which
    // movemask gathers.
    return {static_cast<unsigned>(_mm_movemask_epi8(digits)),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi64(bytes, 7))),
            static_cast<unsigned>(_mm_movemask_epi8(blanks))};
}
bool use_sse2 = true;
#endif

window_masks classify(const unsigned char* characters) {
#if defined(PBM2WM_HAVE_SSE2)
    if (use_sse2) return classify_sse2(characters);
#endif
    return classify_portable(characters);
}

int count_trailing_zeros(unsigned value) {  // value != 0
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(value);
#else
    int count = 0;
    for (; (value & 1) == 0; value >>= 1) ++count;
    return count;
#endif
}

// Bit order reversed within a byte: the masks have the first character in
// bit 0, a packed row has the first pixel in bit 7.
struct reversed_bytes {
    unsigned char table[256];
    constexpr reversed_bytes() : table() {
        for (int i = 0; i < 256; ++i) {
            int reversed = 0;
            for (int bit = 0; bit < 8; ++bit) reversed |= ((i >> bit) & 1) << (7 - bit);
            table[i] = static_cast<unsigned char>(reversed);
        }
    }
};
constexpr reversed_bytes reversed;

// The first 16 values as 16 bits, the first in bit 15.
unsigned first_pixel_high(unsigned values) {
    return static_cast<unsigned>(reversed.table[values & 0xFF]) << 8 | reversed.table[(values >> 8) & 0xFF];
}

// The values of the even characters (the digits of digit-blank pairs),
// pair k in bit k.
unsigned even_values(unsigned values) {
    unsigned v = values & 0x5555;
    v = (v | v >> 1) & 0x3333;
    v = (v | v >> 2) & 0x0F0F;
    return (v | v >> 4) & 0x00FF;
}

// ---- writing bits into a packed row ----

void store_big_endian(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// Bits gathered at the top of a word and stored four bytes at a time, into
// a row that may grow as it fills.
struct bit_sink {
    pm_growing_row* row;
    size_t size;      // the bytes this row (or batch of rows) will take in the buffer
    size_t position;  // the next byte to store
    uint64_t bits = 0;
    int count = 0;

    // count bits, the first in bit count - 1 of value.
    void add(unsigned value, int bits_added) {
        bits |= static_cast<uint64_t>(value) << (64 - count - bits_added);
        count += bits_added;
        if (count >= 32) {
            if (position + 4 > row->capacity) pm_growrow(row, row->capacity, size);
            store_big_endian(row->bytes + position, static_cast<uint32_t>(bits >> 32));
            position += 4;
            bits <<= 32;
            count -= 32;
        }
    }

    // The row's last bits, filled with 0 to a whole byte.
    void end_row() {
        while (count > 0) {
            if (position + 1 > row->capacity) pm_growrow(row, row->capacity, size);
            row->bytes[position++] = static_cast<unsigned char>(bits >> 56);
            bits <<= 8;
            count -= 8;
        }
        bits = 0;
        count = 0;
    }
};

// ---- the characters of the raster ----

constexpr size_t chunk_capacity = 1 << 16;
unsigned char chunk[chunk_capacity];
size_t chunk_at = 0;
size_t chunk_end = 0;

bool is_pbm_whitespace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Keeps the characters not yet parsed and reads more after them: never
// more than pixels_left in all, so the chunk ends at or before the image's
// last pixel. Returns how many characters the chunk holds.
size_t refill(FILE* stream, uint64_t pixels_left) {
    size_t kept = chunk_end - chunk_at;
    memmove(chunk, chunk + chunk_at, kept);
    chunk_at = 0;
    chunk_end = kept;
    if (pixels_left > kept) {
        uint64_t wanted = pixels_left - kept;
        size_t room = chunk_capacity - kept;
        size_t asked = wanted < room ? static_cast<size_t>(wanted) : room;
        chunk_end += pm_fread_fast(chunk + kept, 1, asked, stream);
    }
    return chunk_end;
}

// Skips a comment up to the end of its line, or to the end of the chunk;
// the line end itself is whitespace.
void skip_comment() {
    while (chunk_at < chunk_end && chunk[chunk_at] != '\n' && chunk[chunk_at] != '\r') ++chunk_at;
}

// A window that is all pixels for a row with 16 or more to go: 16 digits;
// 8 digit-whitespace pairs; or digits around one run of whitespace. Gives
// the pixels (the first in the highest of count bits) and the characters
// taken, or false for any other window.
bool take_whole_window(const window_masks& masks, unsigned* pixels, int* count, size_t* characters) {
    if (masks.digits == 0xFFFF) {
        *pixels = first_pixel_high(masks.values);
        *count = 16;
        *characters = 16;
        return true;
    }
    if (masks.digits == 0x5555 && (masks.blanks & 0xAAAA) == 0xAAAA) {
        *pixels = reversed.table[even_values(masks.values)];
        *count = 8;
        *characters = 16;
        return true;
    }
    unsigned spaces = masks.blanks & 0xFFFF;
    if ((masks.digits | spaces) != 0xFFFF || spaces == 0 || ((spaces + (spaces & (0u - spaces))) & spaces) != 0) {
        return false;
    }
    // Digits, one run of whitespace from bit start, length long, digits.
    int start = count_trailing_zeros(spaces);
    int length = count_trailing_zeros(~(spaces >> start));
    unsigned low = masks.values & ((1u << start) - 1);
    unsigned values = low | (masks.values >> (start + length)) << start;
    *count = 16 - length;
    *pixels = first_pixel_high(values) >> length;
    *characters = 16;
    return true;
}

// Takes the pixels that start the window (it starts with a digit), at most
// row_left of them, into the sink, and the characters they took from the
// chunk; returns how many pixels.
unsigned take_from_window(const window_masks& masks, uint64_t row_left, bit_sink* sink) {
    auto run = static_cast<unsigned>(count_trailing_zeros(~masks.digits));  // 1 to 16 digits
    unsigned pairs = 0;
    if (run == 1) {
        unsigned pair_starts = masks.digits & (masks.blanks >> 1) & 0x5555u;
        pairs = static_cast<unsigned>(count_trailing_zeros(~(pair_starts | 0xAAAAu))) / 2;
    }
    unsigned available = pairs > 0 ? pairs : run;
    unsigned taken = available < row_left ? available : static_cast<unsigned>(row_left);
    if (pairs > 0) {
        sink->add(static_cast<unsigned>(reversed.table[even_values(masks.values)]) >> (8 - taken), static_cast<int>(taken));
        chunk_at += 2 * static_cast<size_t>(taken);
    } else {
        sink->add(first_pixel_high(masks.values) >> (16 - taken), static_cast<int>(taken));
        chunk_at += taken;
    }
    return taken;
}

}  // namespace

void pbm_plain_reset() {
    chunk_at = 0;
    chunk_end = 0;
}

bool pbm_plain_use_simd(bool on) {
#if defined(PBM2WM_HAVE_SSE2)
    use_sse2 = on;
    return true;
#else
    (void)on;
    return false;
#endif
}

pbm_plain_stop pbm_plain_pack_rows(FILE* stream, pm_growing_row* row, int width, int rows, uint64_t pixels_in_image,
                                   int* complete) {
    auto stride = static_cast<size_t>(pm_packed_row_of(width).bytes);
    bit_sink sink{row, stride * static_cast<size_t>(rows), 0};
    uint64_t pixels_left_in_image = pixels_in_image;
    *complete = 0;
    bool in_comment = false;
    for (int r = 0; r < rows; ++r) {
        sink.position = stride * static_cast<size_t>(r);
        for (uint64_t row_left = static_cast<uint64_t>(width); row_left > 0;) {
            size_t available = chunk_end - chunk_at;
            // Keep the windows whole while the image may have more to read.
            if (available < 16 && pixels_left_in_image > available) available = refill(stream, pixels_left_in_image);
            if (available == 0) return pbm_plain_stop::input_ended;
            if (in_comment) {
                skip_comment();
                in_comment = chunk_at == chunk_end;
                continue;
            }
            if (available >= 16 && row_left >= 16) {
                // The common case, in a tight loop.
                const unsigned char* at = chunk + chunk_at;
                const unsigned char* last = chunk + chunk_end - 16;
                uint64_t whole_left = row_left;
                unsigned pixels;
                int count;
                size_t characters;
                while (at <= last && whole_left >= 16 && take_whole_window(classify(at), &pixels, &count, &characters)) {
                    sink.add(pixels, count);
                    at += characters;
                    whole_left -= static_cast<unsigned>(count);
                }
                auto taken = row_left - whole_left;
                chunk_at = static_cast<size_t>(at - chunk);
                row_left = whole_left;
                pixels_left_in_image -= taken;
                if (taken > 0) continue;
            }
            if (available >= 16) {
                window_masks masks = classify(chunk + chunk_at);
                if (masks.digits & 1) {
                    unsigned taken = take_from_window(masks, row_left, &sink);
                    row_left -= taken;
                    pixels_left_in_image -= taken;
                    continue;
                }
            }
            // One character, exactly.
            int c = chunk[chunk_at];
            if (c == '0' || c == '1') {
                sink.add(static_cast<unsigned>(c - '0'), 1);
                ++chunk_at;
                --row_left;
                --pixels_left_in_image;
            } else if (c == '#') {
                ++chunk_at;
                in_comment = true;
            } else if (is_pbm_whitespace(c)) {
                ++chunk_at;
            } else {
                return pbm_plain_stop::bad_character;
            }
        }
        sink.end_row();
        *complete = r + 1;
    }
    return pbm_plain_stop::rows_done;
}

int pbm_plain_bad_character() { return chunk_at < chunk_end ? chunk[chunk_at] : -1; }
