// Image files the tests write byte by byte, for the decoders to read: a
// few small encoders (PNG with stored zlib blocks, GIF with 9-bit LZW
// codes, BMP, ICO), each the least its format allows, so that what a
// decoder gives back is known exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image_makers {

// Rows of width RGBA pixels, 8 bits a channel, straight alpha.
struct rgba_image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;
};
// Every pixel a different colour and alpha (seed varies the pattern), the
// alphas spread over 0 to 255; opaque makes every alpha 255.
rgba_image pattern(uint32_t width, uint32_t height, unsigned seed, bool opaque = false);

// An image of palette indexes: rows of width indexes into palette, whose
// entries are RGBA.
struct indexed_image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> indexes;
    std::vector<unsigned char> palette;  // 4 bytes an entry
};
// The indexed image as RGBA, a pixel at a time from its palette.
rgba_image rgba_of(const indexed_image& image);

// PNG: colour type 6 (RGBA), 2 (RGB: the alpha left out) or 3 (a palette,
// with its alphas in a tRNS chunk), 8 bits a sample, filter 0.
std::string png_rgba(const rgba_image& image);
std::string png_rgb(const rgba_image& image);
std::string png_palette(const indexed_image& image);
// Where each chunk of a PNG file ends (the signature's end first).
std::vector<size_t> png_chunk_ends(const std::string& png);

// A GIF89a of one frame at left, top on a screen of screen_width x
// screen_height, the palette as its global colour table (at most 256
// entries; their alphas are not written), transparent the index that a
// graphic control extension makes transparent (-1: none).
struct gif_frame {
    uint32_t screen_width, screen_height;
    uint32_t left, top;
    int transparent;
};
std::string gif(const indexed_image& image, const gif_frame& frame);

// BMP, bottom row first: 24 bits (BGR, no alpha), or 32 bits with a V4
// header whose bit fields name an alpha mask (BI_BITFIELDS), or 32 bits
// BI_RGB with a 40-byte header (the fourth byte's meaning is the decoder's).
std::string bmp_24(const rgba_image& image);
std::string bmp_32_bitfields(const rgba_image& image);
std::string bmp_32_rgb(const rgba_image& image);

// An icon's DIB entry: a 40-byte header whose height counts the mask too,
// BGRA rows bottom first, then the AND mask (1 where alpha is 0).
std::string icon_dib(const rgba_image& image);
// An ICO file (type 1; CUR is 2) of these entries, each its bytes (a DIB
// or a PNG) and its size for the directory (0 there for 256 or more).
struct icon_entry {
    std::string bytes;
    uint32_t width, height;
};
std::string icon(const std::vector<icon_entry>& entries, int type = 1);

}  // namespace image_makers
