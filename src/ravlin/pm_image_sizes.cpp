// Image sizes read from their headers, before any decoder sees the bytes:
// nothing is decoded, every offset is checked against the bytes there are
// before a byte is read, and integers are put together a byte at a time in
// their format's order. The formats table (pm_formats.cpp) says which
// reader reads which file.
#include "pm_image_sizes.h"
#include "wm_format.h"

#include <cstring>

namespace {

using byte_string = const unsigned char*;

uint32_t le16(byte_string at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8; }
uint32_t le24(byte_string at) { return le16(at) | uint32_t{at[2]} << 16; }
uint32_t le32(byte_string at) { return le16(at) | le16(at + 2) << 16; }
uint32_t be16(byte_string at) { return uint32_t{at[0]} << 8 | uint32_t{at[1]}; }
uint32_t be32(byte_string at) { return be16(at) << 16 | be16(at + 2); }

// A two's complement 32-bit field, as BMP and the bitmap hold their sizes.
int64_t signed32(uint32_t bits) { return bits < 0x80000000u ? int64_t{bits} : int64_t{bits} - (int64_t{1} << 32); }

pm_header_status stop(pm_image_header* header, pm_header_status status, const char* problem) {
    header->problem = problem;
    return status;
}

pm_header_status sized(pm_image_header* header, int64_t width, int64_t height) {
    header->width = static_cast<uint32_t>(width);
    header->height = static_cast<uint32_t>(height);
    return pm_header_status::sized;
}

// Where a walk is once it ran out of bytes.
constexpr size_t ran_out = SIZE_MAX;

// at moved on by count bytes, or ran_out where that is past the end.
size_t advance(size_t at, uint64_t count, size_t size) {
    uint64_t next = uint64_t{at} + count;
    return next > size ? ran_out : static_cast<size_t>(next);
}

const unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Bytes of a GIF colour table, by the flags byte that announces it.
uint64_t gif_colour_table(unsigned char flags) { return (flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0; }

// Past a GIF block's sub-blocks from at (a length byte, then that many
// bytes, up to a length of 0), or ran_out.
size_t past_sub_blocks(byte_string bytes, size_t size, size_t at) {
    while (at < size) {
        size_t length = bytes[at++];
        if (length == 0) return at;
        at = advance(at, length, size);
    }
    return ran_out;
}

// An icon entry's DIB: a BITMAPINFOHEADER or a larger one, whose height
// counts the AND mask below the image as well.
pm_header_status icon_dib_size(byte_string bytes, size_t size, pm_image_header* header) {
    if (size < 40) return stop(header, pm_header_status::cut, "an icon entry ends inside its header");
    if (le32(bytes) < 40) return stop(header, pm_header_status::damaged, "an icon entry's header is of no known kind");
    int64_t width = signed32(le32(bytes + 4));
    int64_t height = signed32(le32(bytes + 8));
    if (width <= 0 || height <= 0) return stop(header, pm_header_status::damaged, "an icon entry's header gives an impossible size");
    return sized(header, width, height / 2);
}

bool within(uint32_t width, uint32_t height) {
    return width <= pm_max_side && height <= pm_max_side && uint64_t{width} * height <= pm_max_pixels;
}

}  // namespace

// From the signature: the first chunk, which must be the header (IHDR,
// 13 bytes), its length and type, then the width and the height.
pm_header_status pm_png_size(byte_string bytes, size_t size, pm_image_header* header) {
    if (size < 24) return stop(header, pm_header_status::cut, "it ends inside its PNG header");
    if (be32(bytes + 8) != 13 || memcmp(bytes + 12, "IHDR", 4) != 0) {
        return stop(header, pm_header_status::damaged, "its first PNG chunk is not its header (IHDR)");
    }
    uint32_t width = be32(bytes + 16);
    uint32_t height = be32(bytes + 20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
        return stop(header, pm_header_status::damaged, "its PNG header gives an impossible size");
    }
    return sized(header, width, height);
}

// The logical screen, then every block walked without decoding, each
// image's rectangle taken as it passes: a frame that outgrows its screen
// must be seen before a decoder allocates it.
pm_header_status pm_gif_size(byte_string bytes, size_t size, pm_image_header* header) {
    const char* no_frame = "it ends before its first GIF frame";
    // The signature, the screen's width and height, its flags, background and aspect.
    if (size < 13) return stop(header, pm_header_status::cut, no_frame);
    uint32_t width = le16(bytes + 6);
    uint32_t height = le16(bytes + 8);
    size_t at = advance(13, gif_colour_table(bytes[10]), size);
    while (at < size) {
        unsigned char block = bytes[at];
        if (block == 0x3B) {  // the trailer
            if (header->frames.empty()) return stop(header, pm_header_status::damaged, "it has no image");
            break;
        }
        if (block == 0x21) {  // an extension: its label, then its sub-blocks
            at = past_sub_blocks(bytes, size, advance(at, 2, size));
        } else if (block == 0x2C) {  // an image: left, top, width, height, flags
            if (size - at < 10) return stop(header, pm_header_status::cut, "it ends inside a GIF image descriptor");
            header->frames.push_back({le16(bytes + at + 1), le16(bytes + at + 3), le16(bytes + at + 5), le16(bytes + at + 7), 0, 0, false});
            // Its colour table, the LZW minimum code size, its data.
            size_t data = advance(at + 10, gif_colour_table(bytes[at + 9]) + 1, size);
            at = past_sub_blocks(bytes, size, data);
        } else {
            return stop(header, pm_header_status::damaged, "its GIF blocks cannot be walked");
        }
    }
    if (header->frames.empty()) return stop(header, pm_header_status::cut, no_frame);
    return sized(header, width, height);
}

// The markers from after SOI, as decoders walk them, to the first frame
// header (SOFn): a scan or the end before it leaves the size unknown.
pm_header_status pm_jpeg_size(byte_string bytes, size_t size, pm_image_header* header) {
    const char* unwalkable = "its JPEG markers cannot be walked";
    const char* cut_short = "it ends before its JPEG frame header";
    size_t at = 2;
    for (;;) {
        // Bytes before a marker that are not 0xFF are skipped, and so are
        // fill bytes of 0xFF, as decoders skip them.
        while (at < size && bytes[at] != 0xFF) ++at;
        while (at < size && bytes[at] == 0xFF) ++at;
        if (at >= size) return stop(header, pm_header_status::cut, cut_short);
        unsigned marker = bytes[at++];
        // A stuffed 0 is garbage; RSTn and TEM stand alone, without a length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // SOI again, EOI, or a scan (SOS) before any frame header.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return stop(header, pm_header_status::damaged, unwalkable);
        if (size - at < 2) return stop(header, pm_header_status::cut, cut_short);
        uint32_t length = be16(bytes + at);
        if (length < 2) return stop(header, pm_header_status::damaged, unwalkable);
        // SOF0 to SOF15, but DHT (C4), JPG (C8) and DAC (CC).
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The length, the sample precision, the height and the width.
            if (length < 7) return stop(header, pm_header_status::damaged, unwalkable);
            if (size - at < 7) return stop(header, pm_header_status::cut, cut_short);
            uint32_t height = be16(bytes + at + 3);
            uint32_t width = be16(bytes + at + 5);
            // A height of 0 is given later, by a DNL marker after the first scan.
            if (height == 0 || width == 0) return stop(header, pm_header_status::damaged, "its JPEG frame header gives a size of 0");
            return sized(header, width, height);
        }
        at = advance(at, length, size);
    }
}

// The file header (14 bytes), then the DIB header, by its size: OS/2's
// first (12 bytes) holds 16-bit sizes, the others signed 32-bit ones.
pm_header_status pm_bmp_size(byte_string bytes, size_t size, pm_image_header* header) {
    const char* cut_short = "it ends inside its BMP header";
    const char* impossible = "its BMP header gives an impossible size";
    if (size < 18) return stop(header, pm_header_status::cut, cut_short);
    uint32_t dib = le32(bytes + 14);
    if (dib == 12) {
        if (size < 22) return stop(header, pm_header_status::cut, cut_short);
        uint32_t width = le16(bytes + 18);
        uint32_t height = le16(bytes + 20);
        if (width == 0 || height == 0) return stop(header, pm_header_status::damaged, impossible);
        return sized(header, width, height);
    }
    // OS/2's second (16 to 64 bytes), Windows' 40 and those that grew from it.
    if ((dib < 16 || dib > 64) && dib != 108 && dib != 124) {
        return stop(header, pm_header_status::damaged, "its BMP header is of no known kind");
    }
    if (size < 26) return stop(header, pm_header_status::cut, cut_short);
    int64_t width = signed32(le32(bytes + 18));
    int64_t height = signed32(le32(bytes + 22));
    // A negative height is an image stored top row first; INT32_MIN, whose
    // absolute value no 32-bit height holds, is refused.
    if (height < 0) height = -height;
    if (width <= 0 || height == 0 || height > INT32_MAX) return stop(header, pm_header_status::damaged, impossible);
    return sized(header, width, height);
}

// The directory (a count at 4, then 16 bytes an entry from 6), then each
// entry's own header, a PNG's or a DIB's: the size decoders take, not the
// directory's bytes. An entry whose bytes are not all there makes the whole
// file cut, so that every entry given is one a decoder can read whole.
pm_header_status pm_icon_size(byte_string bytes, size_t size, pm_image_header* header) {
    size_t count = size < 6 ? 0 : le16(bytes + 4);
    if (size < 6 || 6 + 16 * uint64_t{count} > size) return stop(header, pm_header_status::cut, "it ends inside its directory");
    uint32_t width = 0;
    uint32_t height = 0;
    for (size_t entry = 0; entry < count; ++entry) {
        byte_string fields = bytes + 6 + 16 * entry;
        uint32_t data_size = le32(fields + 8);
        uint32_t data_offset = le32(fields + 12);
        if (uint64_t{data_offset} + data_size > size) {
            return stop(header, pm_header_status::cut, "it ends before the last of its images");
        }
        byte_string data = bytes + data_offset;
        bool png = data_size >= sizeof png_signature && memcmp(data, png_signature, sizeof png_signature) == 0;
        pm_image_header image{};
        pm_header_status status = png ? pm_png_size(data, data_size, &image) : icon_dib_size(data, data_size, &image);
        // The entry's bytes are all there: a header that does not fit them
        // is the directory's mistake.
        if (status == pm_header_status::cut) return stop(header, pm_header_status::damaged, "an icon entry is too small for its header");
        if (status != pm_header_status::sized) return stop(header, status, image.problem);
        header->frames.push_back({0, 0, image.width, image.height, data_offset, data_size, png});
        // The largest by pixels; of equals, the first.
        if (entry == 0 || uint64_t{image.width} * image.height > uint64_t{width} * height) {
            width = image.width;
            height = image.height;
        }
    }
    return sized(header, width, height);
}

// "RIFF", the file's size, "WEBP", then the first chunk's type and size,
// and its data from 20: a lossy frame (VP8), a lossless one (VP8L), or the
// extended format's canvas (VP8X).
pm_header_status pm_webp_size(byte_string bytes, size_t size, pm_image_header* header) {
    const char* cut_short = "it ends inside its WebP header";
    if (size < 16) return stop(header, pm_header_status::cut, cut_short);
    byte_string chunk = bytes + 12;
    if (memcmp(chunk, "VP8 ", 4) == 0) {
        // The frame tag (3 bytes), the start code, then the width and the
        // height, 14 bits each under 2 bits of scaling.
        if (size < 30) return stop(header, pm_header_status::cut, cut_short);
        if (bytes[23] != 0x9D || bytes[24] != 0x01 || bytes[25] != 0x2A) {
            return stop(header, pm_header_status::damaged, "its VP8 frame has no start code");
        }
        uint32_t width = le16(bytes + 26) & 0x3FFF;
        uint32_t height = le16(bytes + 28) & 0x3FFF;
        if (width == 0 || height == 0) return stop(header, pm_header_status::damaged, "its VP8 frame gives a size of 0");
        return sized(header, width, height);
    }
    if (memcmp(chunk, "VP8L", 4) == 0) {
        // Its signature, then 14 bits of the width less 1 and 14 of the
        // height less 1, from the lowest bit.
        if (size < 25) return stop(header, pm_header_status::cut, cut_short);
        if (bytes[20] != 0x2F) return stop(header, pm_header_status::damaged, "its VP8L image has no signature");
        uint32_t bits = le32(bytes + 21);
        return sized(header, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (memcmp(chunk, "VP8X", 4) == 0) {
        // Flags (4 bytes), then the canvas's width less 1 and height less 1, 24 bits each.
        if (size < 30) return stop(header, pm_header_status::cut, cut_short);
        return sized(header, le24(bytes + 24) + 1, le24(bytes + 27) + 1);
    }
    return stop(header, pm_header_status::damaged, "its first WebP chunk is of no known kind");
}

// From the magic number: the width and the height, each after whitespace
// and comments as pbm_readpbminit takes them. A number ends at whitespace
// or a comment; one at the very end of the bytes is cut, since more digits
// could follow.
pm_header_status pm_pbm_size(byte_string bytes, size_t size, pm_image_header* header) {
    const char* cut_short = "it ends inside its PBM header";
    size_t at = 2;
    int64_t sides[2];
    for (int64_t& side : sides) {
        for (;;) {
            if (at >= size) return stop(header, pm_header_status::cut, cut_short);
            if (bytes[at] == '#') {
                while (at < size && !pbm_ends_comment(bytes[at])) ++at;
            } else if (pbm_is_whitespace(bytes[at])) {
                ++at;
            } else {
                break;
            }
        }
        if (bytes[at] < '0' || bytes[at] > '9') return stop(header, pm_header_status::damaged, "its PBM header's size is not a number");
        side = 0;
        for (; at < size && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
            side = side * 10 + (bytes[at] - '0');
            if (side > INT32_MAX) return stop(header, pm_header_status::damaged, "its PBM header's size is too large");
        }
        if (at >= size) return stop(header, pm_header_status::cut, cut_short);
        if (!pbm_is_whitespace(bytes[at]) && bytes[at] != '#') {
            return stop(header, pm_header_status::damaged, "its PBM header's size is not a number");
        }
    }
    return sized(header, sides[0], sides[1]);
}

// The magic, then the width and the height, signed 32-bit big-endian; the
// whole 14-byte header, depth included, before the size is taken.
pm_header_status pm_wm_size(byte_string bytes, size_t size, pm_image_header* header) {
    if (size < wm_header_bytes) return stop(header, pm_header_status::cut, "it ends inside its bitmap header");
    int64_t width = signed32(be32(bytes + 4));
    int64_t height = signed32(be32(bytes + 8));
    if (width < 0 || height < 0) return stop(header, pm_header_status::damaged, "its header gives a negative size");
    return sized(header, width, height);
}

pm_image_header pm_read_image_header(const unsigned char* bytes, size_t size) {
    pm_image_header header{pm_header_status::unknown, {pm_format_kind::unknown, nullptr}, 0, 0, {}, nullptr};
    if (size == 0) {
        header.status = pm_header_status::cut;
        header.problem = "it is empty";
        return header;
    }
    size_t named = size < pm_format_bytes ? size : pm_format_bytes;
    pm_size_reader size_of = pm_size_reader_of(bytes, named, &header.format);
    if (header.format.kind == pm_format_kind::unknown) {
        // Too few bytes to name what they start: the file ends early.
        if (pm_format_may_follow(bytes, named)) {
            header.status = pm_header_status::cut;
            header.problem = "it ends before its format can be told";
        }
        return header;
    }
    if (size_of == nullptr) {
        header.status = pm_header_status::unsized;
        return header;
    }
    header.status = size_of(bytes, size, &header);
    if (header.status != pm_header_status::sized) {
        header.width = 0;
        header.height = 0;
        header.frames.clear();
    }
    return header;
}

// Each frame is held to the limit by its size and by where it ends: a GIF
// decoder may grow its screen to hold a frame placed past it.
bool pm_image_within_limits(const pm_image_header& header, uint32_t* width, uint32_t* height) {
    uint32_t widest = header.width;
    uint32_t highest = header.height;
    for (size_t i = 0; within(widest, highest); ++i) {
        if (i == header.frames.size() * 2) return true;
        const pm_image_frame& frame = header.frames[i / 2];
        bool extent = i % 2 == 1;
        // Sides are 16-bit where a frame has a place, so the sums fit.
        widest = extent ? frame.left + frame.width : frame.width;
        highest = extent ? frame.top + frame.height : frame.height;
    }
    *width = widest;
    *height = highest;
    return false;
}
