/*
 * Encodes pixel buffers into complete image files held in strings, assembling each format's
 * headers, lengths and checksums by hand. The byte helpers at the top feed everything else: PNG
 * output goes through png_file, which wraps the rows in a zlib stream and then in chunks, while
 * BMP and icon output share the bottom-up row builder and the info header fields. Sizes and
 * offsets are taken from parts already built, so each part is finished before the header that
 * describes it. No state is kept between calls.
 */
#include "image_makers.h"

#include <algorithm>

namespace image_makers {

namespace {

// Higher bits are masked off, which lets le32 pass its whole value for the low half.
std::string le16(uint32_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)}; }
std::string le32(uint32_t value) { return le16(value) + le16(value >> 16); }
std::string be32(uint32_t value) {
    return {static_cast<char>(value >> 24 & 0xFF), static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 8 & 0xFF),
            static_cast<char>(value & 0xFF)};
}
std::string byte(uint32_t value) { return std::string(1, static_cast<char>(value & 0xFF)); }

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // The subtraction gives all ones when the low bit is 1 and zero when it is 0, so the
        // reflected polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

uint32_t adler32(const std::string& bytes) {
    uint32_t low = 1, high = 0;
    for (char c : bytes) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result; empty input gives 1.
        low = (low + static_cast<unsigned char>(c)) % 65521;
        high = (high + low) % 65521;
    }
    return high << 16 | low;
}

// A zlib stream of stored (uncompressed) blocks.
std::string zlib_stored(const std::string& data) {
    std::string stream = "\x78\x01";
    size_t at = 0;
    do {
        // A stored block's length field has 16 bits, so 70000 bytes become blocks of 65535 and
        // 4465. Empty data still passes through the loop once and gives the one final block a
        // stream must have.
        size_t length = std::min<size_t>(data.size() - at, 65535);
        bool last = at + length == data.size();
        // Bit 0 marks the last block and the type bits stay 0 for stored. The length is followed
        // by its ones' complement, which decoders check.
        stream += byte(last ? 1 : 0) + le16(static_cast<uint32_t>(length)) + le16(static_cast<uint32_t>(~length & 0xFFFF));
        stream += data.substr(at, length);
        at += length;
    } while (at < data.size());
    return stream + be32(adler32(data));
}

std::string png_chunk(const char* type, const std::string& data) {
    std::string typed = type + data;
    // The CRC covers the type and the data but not the length, and the length counts the data
    // alone.
    return be32(static_cast<uint32_t>(data.size())) + typed + be32(crc32(typed));
}

// The signature, the header, any chunks before the data, the rows (each
// after its filter byte, 0), the end.
std::string png_file(uint32_t width, uint32_t height, int colour_type, const std::string& before_data,
                     const std::vector<unsigned char>& samples, size_t channels) {
    std::string header = be32(width) + be32(height) + byte(8) + byte(static_cast<uint32_t>(colour_type)) + byte(0) + byte(0) + byte(0);
    std::string raw;
    size_t row_bytes = width * channels;
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        // samples must hold at least height times row_bytes bytes, since the pointer is read
        // without a bounds check.
        raw.append(reinterpret_cast<const char*>(samples.data()) + y * row_bytes, row_bytes);
    }
    return "\x89PNG\r\n\x1A\n" + png_chunk("IHDR", header) + before_data + png_chunk("IDAT", zlib_stored(raw)) + png_chunk("IEND", "");
}

// Rows bottom first, each padded to 4 bytes, the pixel's bytes given by
// put (channels bytes a pixel, from RGBA).
template <typename Put>
std::string bottom_up_rows(const rgba_image& image, size_t channels, Put put) {
    std::string rows;
    // Three pixels of 3 bytes make 9, rounded up to 12; rows of 4-byte pixels need no padding.
    size_t padded = (image.width * channels + 3) / 4 * 4;
    for (uint32_t y = image.height; y-- > 0;) {
        std::string row;
        for (uint32_t x = 0; x < image.width; ++x) row += put(&image.rgba[(size_t{y} * image.width + x) * 4]);
        row.resize(padded, '\0');
        rows += row;
    }
    return rows;
}

std::string bgr(const unsigned char* pixel) { return byte(pixel[2]) + byte(pixel[1]) + byte(pixel[0]); }
std::string bgra(const unsigned char* pixel) { return bgr(pixel) + byte(pixel[3]); }

// The 40-byte BITMAPINFOHEADER's fields after its size.
std::string info_fields(uint32_t width, uint32_t height, uint32_t bits, uint32_t compression, uint32_t raster_bytes) {
    return le32(width) + le32(height) + le16(1) + le16(bits) + le32(compression) + le32(raster_bytes) + le32(2835) + le32(2835) +
           le32(0) + le32(0);
}

std::string bmp_file(const std::string& info, const std::string& raster) {
    // info starts with its own size field, so a 40-byte header puts the raster at 54 and a
    // 108-byte one at 122.
    uint32_t offset = static_cast<uint32_t>(14 + info.size());
    return "BM" + le32(offset + static_cast<uint32_t>(raster.size())) + le32(0) + le32(offset) + info + raster;
}

}  // namespace

rgba_image pattern(uint32_t width, uint32_t height, unsigned seed, bool opaque) {
    rgba_image image{width, height, std::vector<unsigned char>(size_t{width} * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            unsigned char* pixel = &image.rgba[(size_t{y} * width + x) * 4];
            // The cast keeps the sum modulo 256: x 1, y 2, seed 3 gives 37 + 22 + 303 = 362,
            // stored as 106.
            pixel[0] = static_cast<unsigned char>(x * 37 + y * 11 + seed * 101);
            pixel[1] = static_cast<unsigned char>(x * 5 + y * 71 + seed * 53);
            pixel[2] = static_cast<unsigned char>(x * 97 + y * 3 + seed * 29);
            pixel[3] = opaque ? 255 : static_cast<unsigned char>(x * 41 + y * 89 + seed * 7);
        }
    }
    return image;
}

rgba_image rgba_of(const indexed_image& image) {
    rgba_image rgba{image.width, image.height, {}};
    for (unsigned char index : image.indexes) rgba.rgba.insert(rgba.rgba.end(), &image.palette[index * 4u], &image.palette[index * 4u + 4]);
    return rgba;
}

std::string png_rgba(const rgba_image& image) { return png_file(image.width, image.height, 6, "", image.rgba, 4); }

std::string png_rgb(const rgba_image& image) {
    std::vector<unsigned char> samples;
    // The end of the range is exclusive and points at the alpha, so three bytes are copied.
    for (size_t at = 0; at < image.rgba.size(); at += 4) samples.insert(samples.end(), &image.rgba[at], &image.rgba[at + 3]);
    return png_file(image.width, image.height, 2, "", samples, 3);
}

std::string png_palette(const indexed_image& image) {
    std::string colours, alphas;
    for (size_t at = 0; at < image.palette.size(); at += 4) {
        colours += byte(image.palette[at]) + byte(image.palette[at + 1]) + byte(image.palette[at + 2]);
        alphas += byte(image.palette[at + 3]);
    }
    // PLTE has to come before tRNS, and both before the image data. The indexes serve directly as
    // one-byte samples.
    return png_file(image.width, image.height, 3, png_chunk("PLTE", colours) + png_chunk("tRNS", alphas), image.indexes, 1);
}

std::vector<size_t> png_chunk_ends(const std::string& png) {
    std::vector<size_t> ends{8};
    for (size_t at = 8; at + 8 <= png.size();) {
        uint32_t length = 0;
        for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
        // The 12 bytes are the length, type and CRC around the data, so a 13-byte IHDR ends at 8 +
        // 25 = 33.
        at += 12 + size_t{length};
        ends.push_back(at);
    }
    return ends;
}

std::string gif(const indexed_image& image, const gif_frame& frame) {
    // The colour table holds 2^(bits+1) entries, the palette's and black after them.
    uint32_t bits = 0;
    while ((2u << bits) < image.palette.size() / 4) ++bits;
    std::string table;
    for (uint32_t entry = 0; entry < (2u << bits); ++entry) {
        for (size_t channel = 0; channel < 3; ++channel) {
            size_t at = entry * 4 + channel;
            table += byte(at < image.palette.size() ? image.palette[at] : 0);
        }
    }
    std::string file = "GIF89a" + le16(frame.screen_width) + le16(frame.screen_height) + byte(0x80 | bits) + byte(0) + byte(0) + table;
    // This extension applies to the image that follows, so it must precede the descriptor opened
    // by the comma.
    if (frame.transparent >= 0) file += "\x21\xF9" + byte(4) + byte(1) + le16(0) + byte(static_cast<uint32_t>(frame.transparent)) + byte(0);
    file += "," + le16(frame.left) + le16(frame.top) + le16(image.width) + le16(image.height) + byte(0);
    // LZW at a minimum code size of 8: every index a literal 9-bit code,
    // with a clear code (256) often enough that the table never grows
    // past 9 bits; then the end code (257). Bits go in least significant first.
    std::vector<uint32_t> codes;
    for (size_t at = 0; at < image.indexes.size(); ++at) {
        // After a clear the next free code is 258, and 128 literals add at most 127 entries, up to
        // code 384, well under the 512 that would widen the codes.
        if (at % 128 == 0) codes.push_back(256);
        codes.push_back(image.indexes[at]);
    }
    codes.push_back(257);
    std::string data;
    uint32_t pending = 0;
    int pending_bits = 0;
    for (uint32_t code : codes) {
        pending |= code << pending_bits;
        // At most 7 bits are left over between codes. Codes 256 and 5 emit 0x00, leave a 1
        // pending, then emit 0x0B with 2 bits left.
        for (pending_bits += 9; pending_bits >= 8; pending_bits -= 8, pending >>= 8) data += byte(pending);
    }
    if (pending_bits > 0) data += byte(pending);
    file += byte(8);
    // A sub-block's length is a single byte, hence the 255; the zero byte after the loop ends the
    // chain.
    for (size_t at = 0; at < data.size(); at += 255) {
        std::string block = data.substr(at, 255);
        file += byte(static_cast<uint32_t>(block.size())) + block;
    }
    return file + byte(0) + ";";
}

std::string bmp_24(const rgba_image& image) {
    std::string raster = bottom_up_rows(image, 3, bgr);
    return bmp_file(le32(40) + info_fields(image.width, image.height, 24, 0, static_cast<uint32_t>(raster.size())), raster);
}

std::string bmp_32_bitfields(const rgba_image& image) {
    // Read as a little-endian number, B, G, R, A bytes give 0xAARRGGBB, which is what the masks
    // below select from.
    std::string raster = bottom_up_rows(image, 4, bgra);
    // The red, green, blue and alpha masks, the colour space ("sRGB") and
    // its unused endpoints and gamma.
    std::string masks = le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF) + le32(0xFF000000) + "BGRs" + std::string(48, '\0');
    return bmp_file(le32(108) + info_fields(image.width, image.height, 32, 3, static_cast<uint32_t>(raster.size())) + masks, raster);
}

std::string bmp_32_rgb(const rgba_image& image) {
    std::string raster = bottom_up_rows(image, 4, bgra);
    return bmp_file(le32(40) + info_fields(image.width, image.height, 32, 0, static_cast<uint32_t>(raster.size())), raster);
}

std::string icon_dib(const rgba_image& image) {
    std::string pixels = bottom_up_rows(image, 4, bgra);
    // One bit a pixel, rounded up to 32 bits: a width of 33 takes 8 bytes.
    size_t mask_row = (image.width + 31) / 32 * 4;
    std::string mask;
    for (uint32_t y = image.height; y-- > 0;) {
        std::string row(mask_row, '\0');
        for (uint32_t x = 0; x < image.width; ++x) {
            // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
            if (image.rgba[(size_t{y} * image.width + x) * 4 + 3] == 0) row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
        }
        mask += row;
    }
    return le32(40) + info_fields(image.width, image.height * 2, 32, 0, static_cast<uint32_t>(pixels.size() + mask.size())) + pixels + mask;
}

std::string icon(const std::vector<icon_entry>& entries, int type) {
    std::string file = le16(0) + le16(static_cast<uint32_t>(type)) + le16(static_cast<uint32_t>(entries.size()));
    // The data starts after the 6-byte header and 16 bytes for each entry: at 38 for two entries.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const icon_entry& entry : entries) {
        file += byte(entry.width >= 256 ? 0 : entry.width) + byte(entry.height >= 256 ? 0 : entry.height) + byte(0) + byte(0) + le16(1) +
                le16(32) + le32(static_cast<uint32_t>(entry.bytes.size())) + le32(offset);
        offset += static_cast<uint32_t>(entry.bytes.size());
    }
    // The bytes must follow in directory order, as the offsets were summed that way.
    for (const icon_entry& entry : entries) file += entry.bytes;
    return file;
}

}  // namespace image_makers
