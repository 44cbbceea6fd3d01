// Images of any format decoded into straight RGBA by the platform's
// decoder (GdkPixbuf on Linux), after the library's header reader has
// sized them: the interface every decoding room gives, and the parts that
// every room shares (decode_icon.cpp).
#pragma once

#include "ravlin.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An image decoded by the platform's decoder: rows of width RGBA pixels,
// 8 bits a channel, straight (not premultiplied) alpha, width * 4 bytes a row.
struct decoded_image { uint32_t width = 0; uint32_t height = 0; std::vector<unsigned char> rgba; };
struct decode_options {
    uint32_t size = 0;  // the longer side an SVG is drawn at (0: decode_default_svg_size), and the most a larger raster image is scaled down to fit (0: never scaled); rasters are never scaled up
};
constexpr uint32_t decode_default_svg_size = 48;
// Decodes bytes (a whole file) that pm_read_image_header has read as header:
// sized and within pm_image_within_limits, or an SVG (unsized). An ICO or CUR
// gives one entry, chosen by decode_icon_entry and decoded alone; a GIF its
// first frame composited on its logical screen, transparent (alpha 0) outside
// the frame. Returns "" on success, else the reason, a phrase for a message
// ("GdkPixbuf cannot read this PNG image: ..."; for a format whose loader is not
// installed, the Debian package that brings it: "SVG images need the package librsvg2-common").
std::string decode_image(const unsigned char* bytes, size_t size, const pm_image_header& header,
                         const decode_options& options, decoded_image* image);

// The ICO or CUR entry to decode (an index into header.frames, which must
// hold at least one): the smallest whose longer side is at least size, else
// the largest; by pixels, and of equals the first in directory order.
size_t decode_icon_entry(const pm_image_header& header, uint32_t size);
// That entry alone as a file a decoder reads whole: a PNG entry's bytes as
// they are, a DIB entry wrapped as a one-entry ICO file, so that no
// decoder's own choice of entry comes into it (GdkPixbuf's also refuses
// PNG entries inside an ICO). bytes is the whole file entry is in.
std::string decode_icon_entry_bytes(const unsigned char* bytes, const pm_image_frame& entry);

// Whether a PNG's chunks (its whole file, or an icon's PNG entry) reach
// IEND within size bytes: a decoder may give a cut PNG's missing rows
// without a word.
bool decode_png_is_whole(const unsigned char* bytes, size_t size);
// Whether an uncompressed BMP of this size holds all its rows.
bool decode_bmp_is_whole(const unsigned char* bytes, size_t size, uint32_t width, uint32_t height);

// Called once before many images are decoded, one after another on each
// of several threads: the room may prepare its memory for that.
void decode_prepare_for_many();

// For the rooms' messages and sizes: "PNG image" from "a PNG image"; the
// message of a size past the limits; whether a size is within them; and a
// size scaled so that its longer side is longer, the shorter rounded to
// the nearest pixel and at least one.
std::string decode_without_article(const pm_format& format);
std::string decode_larger_than_limits(uint32_t width, uint32_t height);
bool decode_within_limits(const pm_format& format, uint32_t width, uint32_t height);
void decode_fit_longer_side(uint32_t width, uint32_t height, uint32_t longer, uint32_t* fitted_width, uint32_t* fitted_height);
