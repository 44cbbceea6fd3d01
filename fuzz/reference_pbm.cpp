/*
 * Decodes a PBM held in memory with a cursor that only moves forward: the magic, two numbers, one
 * delimiter, then the raster as packed bits or as digits. An early return leaves accepted false,
 * while header_accepted and whole_rows tell how far the input got.
 */
#include "reference_pbm.h"

#include <cstring>

namespace {

bool space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

struct cursor {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool more() const { return at < size; }
    uint8_t peek() const { return data[at]; }
};

void skip_comment(cursor& in) {
    while (in.more() && in.peek() != '\n' && in.peek() != '\r') ++in.at;
    if (in.more()) ++in.at;
}

void skip_blanks(cursor& in) {
    while (in.more() && (space(in.peek()) || in.peek() == '#')) {
        if (in.peek() == '#') skip_comment(in);
        else ++in.at;
    }
}

bool number(cursor& in, int64_t limit, int64_t& value) {
    skip_blanks(in);
    if (!in.more() || in.peek() < '0' || in.peek() > '9') return false;
    value = 0;
    while (in.more() && in.peek() >= '0' && in.peek() <= '9') {
        value = value * 10 + (in.peek() - '0');
        // Checked after each digit, so value is at most limit before the next multiplication, and
        // no run of digits can overflow int64_t.
        if (value > limit) return false;
        ++in.at;
    }
    // A number must end at a blank, a comment or the end of input, so "12x" is refused.
    return !in.more() || space(in.peek()) || in.peek() == '#';
}

}  // namespace

reference_image reference_decode_pbm(const uint8_t* data, size_t size, bool decode_raster) {
    reference_image image;
    cursor in{data, size, 0};
    if (size < 3 || data[0] != 'P' || (data[1] != '1' && data[1] != '4')) return image;
    bool raw = data[1] == '4';
    in.at = 2;
    if (!space(in.peek()) && in.peek() != '#') return image;
    // The width stops 7 short of INT32_MAX, so that width + 7, used to round up to whole bytes,
    // still fits 32 bits.
    if (!number(in, INT32_MAX - 7, image.width) || !number(in, INT32_MAX, image.height)) return image;
    // The header ends with one whitespace character or a whole comment line.
    if (!in.more()) return image;
    if (in.peek() == '#') {
        skip_comment(in);
        if (in.at == size && data[size - 1] != '\n' && data[size - 1] != '\r') return image;
    } else {
        ++in.at;
    }
    image.header_accepted = true;
    if (!decode_raster || image.width == 0 || image.height == 0) {
        image.whole_rows = image.width == 0 ? image.height : 0;
        image.accepted = true;
        return image;
    }
    if (raw) {
        int64_t stride = (image.width + 7) / 8;
        // The division drops a partial row: width 10 gives a stride of 2, so 5 bytes hold 2 whole
        // rows.
        int64_t available = static_cast<int64_t>(size - in.at) / stride;
        image.whole_rows = available < image.height ? available : image.height;
        for (int64_t y = 0; y < image.whole_rows; ++y) {
            for (int64_t x = 0; x < image.width; ++x) {
                image.pixels.push_back((data[in.at + static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1);
            }
        }
    } else {
        // Every pixel takes a character: a row cannot be whole past the input.
        for (int64_t x = 0; image.whole_rows < image.height; ++x) {
            skip_blanks(in);
            if (!in.more() || (in.peek() != '0' && in.peek() != '1')) break;
            image.pixels.push_back(in.peek() == '1');
            ++in.at;
            if (x + 1 == image.width) {
                // The loop's ++x then starts the next row at 0.
                x = -1;
                ++image.whole_rows;
            }
        }
        // Removes the pixels of a row cut short: at width 3, 5 digits leave 1 whole row and 3
        // pixels.
        image.pixels.resize(static_cast<size_t>(image.whole_rows * image.width));
    }
    image.accepted = image.whole_rows == image.height;
    return image;
}
