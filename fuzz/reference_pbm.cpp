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
        if (value > limit) return false;
        ++in.at;
    }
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
    if (!number(in, INT32_MAX - 7, image.width) || !number(in, INT32_MAX, image.height)) return image;
    if (in.more()) {
        if (in.peek() == '#') skip_comment(in);
        else ++in.at;
    }
    if (!decode_raster || image.width == 0 || image.height == 0) {
        image.accepted = true;
        return image;
    }
    size_t left = size - in.at;
    if (raw) {
        int64_t stride = (image.width + 7) / 8;
        if (image.height > static_cast<int64_t>(left) / stride) return image;
        for (int64_t y = 0; y < image.height; ++y) {
            for (int64_t x = 0; x < image.width; ++x) {
                image.pixels.push_back((data[in.at + static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1);
            }
        }
    } else {
        if (image.height > static_cast<int64_t>(left) / image.width) return image;
        skip_blanks(in);
        for (int64_t count = image.width * image.height; count > 0; --count) {
            while (in.more() && space(in.peek())) ++in.at;
            if (!in.more() || (in.peek() != '0' && in.peek() != '1')) return image;
            image.pixels.push_back(in.peek() == '1');
            ++in.at;
        }
    }
    image.accepted = true;
    return image;
}
