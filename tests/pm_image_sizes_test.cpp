// Image sizes from their headers: each format's fields, its walk (GIF's
// blocks, JPEG's markers), its impossible values, every prefix of each
// format's file (cut, never a wrong size, never a byte read past the end:
// each prefix is a buffer of its own, for the sanitizer build), and the
// limits that a program holds every image and frame to. Every file is
// made here, field by field.
#include "ravlin.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Takes ints because 0xFF in a braced list of char would be a narrowing error where char is
// signed; the cast keeps the low 8 bits, so 0xFF becomes the byte FF. Zeros are appended like any
// other value, which lets the headers below hold them.
std::string raw(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}
// Low byte first: le16(640), or 0x0280, gives 80 02. Bits above the low 16 are dropped, and le24
// and le32 rely on that when they pass their whole value here and then add the higher bytes.
std::string le16(uint32_t value) { return raw({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF)}); }
std::string le24(uint32_t value) { return le16(value) + raw({static_cast<int>(value >> 16 & 0xFF)}); }
std::string le32(uint32_t value) { return le16(value) + le16(value >> 16); }
// High byte first, for PNG, JPEG and the F1 00 40 BB bitmaps: be16(640) gives 02 80.
std::string be16(uint32_t value) { return raw({static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)}); }
std::string be32(uint32_t value) { return be16(value >> 16) + be16(value); }

// The signature, the header chunk (its CRC left 0: no reader here checks
// it), and the end.
std::string png(uint32_t width, uint32_t height) {
    // The header chunk's 13 bytes are the two sizes and the five single bytes after them (4 + 4 +
    // 5). The chunk's type is at offset 12 and the sizes fill bytes 16 to 23, so 24 bytes are
    // enough to size the image; the whole file is 45 bytes. The icon cases count on both the
    // offset and the length.
    return "\x89PNG\r\n\x1A\n" + be32(13) + "IHDR" + be32(width) + be32(height) + raw({1, 0, 0, 0, 0}) + be32(0) + be32(0) +
           "IEND" + be32(0);
}

// A colour table of 2^(bits+1) entries, and the flags byte that announces
// it (bits < 0: none).
std::string gif_colour_table(int bits) { return bits < 0 ? "" : std::string(3u << (bits + 1), '\x7F'); }
// Bit 7 says that a table follows and the low three bits hold its size exponent, so bits must be 7
// at most. For bits = 1 the flags are 0x81 and the table has 4 entries of 3 bytes, 12 bytes in
// all. Flags and table must be made from the same number, or a walk would look for the next block
// in the wrong place.
int gif_flags(int bits) { return bits < 0 ? 0 : 0x80 | bits; }

// The version has to be the six characters of the signature: the screen is then 13 bytes, and the
// colour table starts right after. With table_bits 1 the first block is at offset 25.
std::string gif_screen(const char* version, uint32_t width, uint32_t height, int table_bits) {
    return version + le16(width) + le16(height) + raw({gif_flags(table_bits), 0, 0}) + gif_colour_table(table_bits);
}
// An image descriptor, its colour table, and a little LZW data.
std::string gif_image(uint32_t left, uint32_t top, uint32_t width, uint32_t height, int table_bits) {
    // The comma is the byte 2C that opens an image descriptor of 10 bytes. After the table come
    // the LZW code size (2), a sub-block length (2), its two bytes and the 0 that ends the data.
    // Without a table, cutting this at 12 bytes leaves the descriptor whole and stops just before
    // the data that the sub-block announces.
    return "," + le16(left) + le16(top) + le16(width) + le16(height) + raw({gif_flags(table_bits)}) + gif_colour_table(table_bits) +
           raw({2, 2, 0x4C, 0x01, 0});
}
// Each sub-block is led by a single length byte, so its data can be 255 bytes at most. None may be
// empty either: a length of 0 is what ends the chain, and the closing 0 is added here.
std::string gif_extension(int label, std::initializer_list<std::string> sub_blocks) {
    std::string block = raw({0x21, label});
    for (const std::string& data : sub_blocks) block += raw({static_cast<int>(data.size())}) + data;
    return block + raw({0});
}

// These two strings are built at start-up by calling helpers, and jfif needs jpeg_segment to be
// declared first. Within one source file such constants are initialised in the order they are
// written.
const std::string jpeg_start = raw({0xFF, 0xD8});
// The length field counts its own two bytes but not the marker, hence the + 2: a payload of "x"
// has length 3. A length below 2 therefore cannot come from here, and the case that needs one
// writes its bytes by hand.
std::string jpeg_segment(int marker, const std::string& payload) {
    return raw({0xFF, marker}) + be16(static_cast<uint32_t>(payload.size()) + 2) + payload;
}
// A frame header (SOFn): precision, height, width, one component.
std::string jpeg_frame(int marker, uint32_t width, uint32_t height) {
    // Height comes before width in the file, the reverse of the parameters. Marker, length,
    // precision and the two sizes take 2 + 2 + 1 + 2 + 2 = 9 bytes, the count that the prefix test
    // adds for a JPEG.
    return jpeg_segment(marker, raw({8}) + be16(height) + be16(width) + raw({1, 1, 0x11, 0}));
}
// An ordinary APP0 segment to be skipped before the frame: 14 bytes of payload, 18 with its marker
// and length.
const std::string jfif = jpeg_segment(0xE0, "JFIF" + raw({0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

// The file header, then a DIB header of dib bytes: 16-bit sizes for OS/2's
// 12, signed 32-bit ones for the others; then a pixel.
std::string bmp(uint32_t dib, int32_t width, int32_t height) {
    // The 12-byte header stores each size in 16 bits, so a negative value would become a large
    // positive one there; negative sizes are only meaningful for the longer headers, which keep
    // the sign as two's complement.
    std::string sizes = dib == 12 ? le16(static_cast<uint32_t>(width)) + le16(static_cast<uint32_t>(height))
                                  : le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height));
    // For 12 the fields fill the header exactly (4 + 4 + 2 + 2). For longer ones they take 16
    // bytes and the rest is padded with zeros.
    std::string info = le32(dib) + sizes + le16(1) + le16(24);
    // Every dib passed must be at least 12, or this would cut fields off instead of padding.
    info.resize(dib, '\0');
    // The file header is 14 bytes: its file size counts both headers and the 4 bytes at the end,
    // and its pixel offset is where those begin. For dib = 40 these are 58 and 54. The sizes start
    // at offset 18, so a reader needs 22 bytes for the 12-byte header and 26 for the others.
    return "BM" + le32(static_cast<uint32_t>(14 + dib + 4)) + le32(0) + le32(14 + dib) + info + le32(0);
}

// An icon entry's DIB: a BITMAPINFOHEADER whose height counts the mask,
// and 8 bytes of pixels.
std::string icon_dib(int32_t width, int32_t total_height) {
    // The caller gives the doubled height: icon_dib(16, 32) is an image of 16x16.
    std::string info = le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(total_height)) + le16(1) + le16(32);
    info.resize(40, '\0');
    // Always 48 bytes whatever the sizes say, the length that the icon cases expect in each DIB
    // frame's data_size.
    return info + std::string(8, '\x55');
}
// An icon (type 1) or cursor (2): the directory, its sizes 0 (256) as
// they are for the largest icons, then each entry's bytes in turn.
std::string icon(int type, std::initializer_list<std::string> entries) {
    // The third byte tells an icon from a cursor; the count of entries follows in 16 bits.
    std::string file = raw({0, 0, type, 0}) + le16(static_cast<uint32_t>(entries.size()));
    // The first image lies behind the 6-byte header and all the 16-byte directory entries: at 22
    // for one entry, at 38 for two.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const std::string& data : entries) {
        // The size and offset written here come back in the frames. For icon_dib(16, 32) and
        // png(48, 40) they are 48 bytes at 38 and 45 bytes at 86. The four leading bytes are left
        // 0, so a right width and height can only come from the entry's own header.
        file += raw({0, 0, 0, 0}) + le16(1) + le16(32) + le32(static_cast<uint32_t>(data.size())) + le32(offset);
        offset += static_cast<uint32_t>(data.size());
    }
    // The images have to follow in the order of the directory and without gaps, since the offsets
    // above were summed that way.
    for (const std::string& data : entries) file += data;
    return file;
}

// The RIFF size leaves out the first 8 bytes and so counts "WEBP", the chunk's name, its length
// and its data: 12 + data. The chunk's name must be four characters, blank included. RIFF pads
// chunks of odd length to an even one; no padding is made here, so the data has to be even, as it
// is in each use below.
std::string webp(const char* chunk, const std::string& data) {
    return "RIFF" + le32(static_cast<uint32_t>(12 + data.size())) + "WEBP" + chunk + le32(static_cast<uint32_t>(data.size())) + data;
}
// A key frame's tag, the start code, the sizes with scaling bits set.
std::string webp_lossy(uint32_t width, uint32_t height) {
    // The sizes are 14 bits wide and the two bits above them are the scaling. Width 640 is written
    // as 0x4280, so a reader that failed to mask it would find 17024. The chunk's data starts at
    // offset 20, which puts the start code at 23 to 25 (a case below spoils byte 24) and the sizes
    // at 26 to 29.
    return webp("VP8 ", raw({0x50, 0x02, 0x00, 0x9D, 0x01, 0x2A}) + le16(width | 0x4000) + le16(height | 0x8000) + std::string(6, '\0'));
}
// The signature, the sizes, then the bit that says alpha is used.
std::string webp_lossless(uint32_t width, uint32_t height) {
    // Each size is stored less one in 14 bits, the height above the width. For 16384x3 that is
    // 0x3FFF, 2 << 14 and the bit at 28: 0x1000BFFF. 16384 is the largest size that fits, and 0
    // must not be passed, since 0 - 1 would set all the bits. The signature is byte 20 of the
    // file.
    return webp("VP8L", raw({0x2F}) + le32((width - 1) | (height - 1) << 14 | 1u << 28) + std::string(5, '\0'));
}
// Flags first, then each size less one in 24 bits. 70000 becomes 69999, or 0x01116F, written 6F 11
// 01: a width that needs the third byte.
std::string webp_extended(uint32_t width, uint32_t height) {
    return webp("VP8X", le32(0) + le24(width - 1) + le24(height - 1));
}

// The sizes are signed and big-endian, and end at byte 12. The prefix test asks for 14 bytes, so
// the 16-bit field after them must be there too before the size is given.
std::string wm(int32_t width, int32_t height) {
    return raw({0xF1, 0x00, 0x40, 0xBB}) + be32(static_cast<uint32_t>(width)) + be32(static_cast<uint32_t>(height)) + be16(1) + raw({0xAA});
}

// The length is passed along with the bytes, because these files are full of zeros and do not end
// at the first one.
pm_image_header header_of(const std::string& bytes) {
    return pm_read_image_header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The three overloads turn results into text, so that a failed comparison prints something
// readable. There is no default label, so a compiler that warns of unhandled enumerators will
// point here when a status is added; until then it would show as "?".
std::string shown(pm_header_status status) {
    switch (status) {
        case pm_header_status::sized: return "sized";
        case pm_header_status::unsized: return "unsized";
        case pm_header_status::cut: return "cut";
        case pm_header_status::damaged: return "damaged";
        case pm_header_status::unknown: return "unknown";
    }
    return "?";
}

// Frames keep their order in the text, so comparing two texts also compares the order and the
// number of frames.
std::string shown(const std::vector<pm_image_frame>& frames) {
    std::string text;
    for (const pm_image_frame& frame : frames) {
        text += std::to_string(frame.left) + "," + std::to_string(frame.top) + " " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height);
        // Only an icon's frames carry a place in the file; a GIF's have 0 for both and show none.
        // The two frames of the first icon case read "0,0 16x16 at 38+48; 0,0 48x40 at 86+45 png;
        // ".
        if (frame.data_offset != 0 || frame.data_size != 0) {
            text += " at " + std::to_string(frame.data_offset) + "+" + std::to_string(frame.data_size);
        }
        text += frame.png ? " png; " : "; ";
    }
    return text;
}

// A good BMP shows as "sized 5x3 [] -" and an empty input as "cut 0x0 [] it is empty". The format
// is left out of the text, so tests that compare headers this way say nothing about it;
// TheFormatIsTheOnePmFormatOfNames does that.
std::string shown(const pm_image_header& header) {
    return shown(header.status) + " " + std::to_string(header.width) + "x" + std::to_string(header.height) + " [" +
           shown(header.frames) + "] " + (header.problem == nullptr ? "-" : header.problem);
}

// What one input must give. The sizes are 0 and the frames empty unless the status is sized, and
// the problem is null for sized, unsized and unknown inputs.
struct header_case {
    const char* name;
    std::string bytes;
    pm_header_status status;
    uint32_t width, height;
    std::vector<pm_image_frame> frames;
    const char* problem;
};

// Made by a function, so that each test that goes through the cases gets a fresh copy and none
// depends on another.
std::vector<header_case> header_cases() {
    using status = pm_header_status;
    // Met when a byte that opens no block stands where the next one should start, here a 0 between
    // two frames.
    const char* gif_walk = "its GIF blocks cannot be walked";
    // One message for each way the markers can fail to lead to a frame header: a scan, an end or a
    // second start before it, a segment length below 2, or a frame header too short to hold its
    // width.
    const char* jpeg_walk = "its JPEG markers cannot be walked";
    // A negative height means rows stored from the top down and is read as its absolute value, so
    // -0x7FFFFFFF gives 2147483647. INT32_MIN has no positive counterpart in 32 bits and counts as
    // impossible, as do zero sizes and a negative width.
    const char* bmp_size = "its BMP header gives an impossible size";
    // Puts something to step over before each frame: a global table, an extension with two
    // sub-blocks, a control block, and a comment in two parts. The second frame also has a table
    // of its own with 8 entries. A walk that misjudged any of these lengths would miss the second
    // frame or its place at 5,2.
    const std::string gif_two_frames = gif_screen("GIF89a", 20, 10, 1) + gif_extension(0xFF, {"NETSCAPE2.0", raw({1, 0, 0})}) +
                                       gif_extension(0xF9, {raw({4, 0, 0, 0})}) + gif_image(0, 0, 20, 10, -1) +
                                       gif_extension(0xFE, {"made", "by hand"}) + gif_image(5, 2, 7, 3, 2) + ";";
    // Some results are easy to misjudge. A GIF's size is its screen's, even where a frame is
    // larger. An icon's is its largest entry by area, the first one on a tie: 8x8, 32x8 and 16x16
    // give 32x8, since both later areas are 256. A size of 0 is damage in the PNG, JPEG, BMP and
    // lossy WebP cases, but the F1 00 40 BB bitmap may be 0 wide. A plain number that ends the
    // bytes is cut, because another digit could follow.
    return {
        {"PNG", png(300, 200), status::sized, 300, 200, {}, nullptr},
        {"PNG at 2^31-1 wide", png(0x7FFFFFFF, 1), status::sized, 0x7FFFFFFF, 1, {}, nullptr},
        {"PNG 0 wide", png(0, 5), status::damaged, 0, 0, {}, "its PNG header gives an impossible size"},
        {"PNG 2^31 high", png(5, 0x80000000), status::damaged, 0, 0, {}, "its PNG header gives an impossible size"},
        {"PNG whose first chunk is not IHDR", "\x89PNG\r\n\x1A\n" + be32(13) + "IDAT" + be32(5) + be32(5) + be32(0),
         status::damaged, 0, 0, {}, "its first PNG chunk is not its header (IHDR)"},
        {"PNG whose IHDR is not 13 bytes", "\x89PNG\r\n\x1A\n" + be32(12) + "IHDR" + be32(5) + be32(5) + be32(0),
         status::damaged, 0, 0, {}, "its first PNG chunk is not its header (IHDR)"},

        {"GIF87a, one frame", gif_screen("GIF87a", 10, 8, 1) + gif_image(0, 0, 10, 8, -1) + ";", status::sized, 10, 8,
         {{0, 0, 10, 8, 0, 0, false}}, nullptr},
        {"GIF89a, extensions and two frames", gif_two_frames, status::sized, 20, 10,
         {{0, 0, 20, 10, 0, 0, false}, {5, 2, 7, 3, 0, 0, false}}, nullptr},
        {"GIF whose frame outgrows its screen", gif_screen("GIF89a", 1, 1, -1) + gif_image(0, 0, 12000, 12000, 0) + ";",
         status::sized, 1, 1, {{0, 0, 12000, 12000, 0, 0, false}}, nullptr},
        {"GIF frame 0 wide", gif_screen("GIF89a", 4, 4, -1) + gif_image(3, 4, 0, 2, -1) + ";", status::sized, 4, 4,
         {{3, 4, 0, 2, 0, 0, false}}, nullptr},
        {"GIF cut inside a frame's data", gif_screen("GIF89a", 4, 4, -1) + gif_image(1, 1, 2, 2, -1).substr(0, 12), status::sized, 4, 4,
         {{1, 1, 2, 2, 0, 0, false}}, nullptr},
        {"GIF cut inside its second image descriptor", gif_screen("GIF89a", 4, 4, -1) + gif_image(0, 0, 4, 4, -1) + ",\0\0"s,
         status::cut, 0, 0, {}, "it ends inside a GIF image descriptor"},
        {"GIF cut before any frame", gif_screen("GIF89a", 4, 4, 0) + gif_extension(0xFE, {"x"}), status::cut, 0, 0, {},
         "it ends before its first GIF frame"},
        {"GIF with a trailer and no frame", gif_screen("GIF89a", 4, 4, -1) + ";", status::damaged, 0, 0, {}, "it has no image"},
        {"GIF with a stray byte between frames", gif_screen("GIF89a", 4, 4, -1) + gif_image(0, 0, 4, 4, -1) + raw({0}) + ";",
         status::damaged, 0, 0, {}, gif_walk},

        {"JPEG", jpeg_start + jfif + jpeg_segment(0xDB, std::string(65, '\x01')) + jpeg_frame(0xC0, 640, 480) + jpeg_segment(0xDA, "x"),
         status::sized, 640, 480, {}, nullptr},
        {"JPEG with a stray 0 and fill bytes before its frame", jpeg_start + jfif + raw({0, 0x13, 0xFF, 0xFF}) + jpeg_frame(0xC0, 64, 48),
         status::sized, 64, 48, {}, nullptr},
        {"JPEG with a stuffed 0, RST and TEM before its frame",
         jpeg_start + raw({0xFF, 0x00, 0xFF, 0xD3, 0xFF, 0x01}) + jfif + jpeg_frame(0xC2, 33, 17), status::sized, 33, 17, {}, nullptr},
        {"JPEG whose APP segment holds FF C0", jpeg_start + jpeg_segment(0xE1, "Exif" + raw({0, 0}) + jpeg_frame(0xC0, 1, 1)) +
         jpeg_frame(0xC1, 800, 600), status::sized, 800, 600, {}, nullptr},
        {"JPEG whose DHT, JPG and DAC look like frames",
         jpeg_start + jpeg_segment(0xC4, raw({8, 0, 7, 0, 9, 1})) + jpeg_segment(0xC8, raw({8, 0, 7, 0, 9, 1})) +
         jpeg_segment(0xCC, raw({8, 0, 7, 0, 9, 1})) + jpeg_frame(0xCF, 5, 6),
         status::sized, 5, 6, {}, nullptr},
        {"JPEG with a scan before its frame", jpeg_start + jfif + jpeg_segment(0xDA, "x") + jpeg_frame(0xC0, 5, 5), status::damaged, 0, 0, {},
         jpeg_walk},
        {"JPEG that ends before its frame", jpeg_start + raw({0xFF, 0xD9}) + jpeg_frame(0xC0, 5, 5), status::damaged, 0, 0, {}, jpeg_walk},
        {"JPEG that starts again", jpeg_start + jpeg_start + jpeg_frame(0xC0, 5, 5), status::damaged, 0, 0, {}, jpeg_walk},
        {"JPEG with a segment length below 2", jpeg_start + raw({0xFF, 0xE0, 0, 1}) + jpeg_frame(0xC0, 5, 5), status::damaged, 0, 0, {},
         jpeg_walk},
        {"JPEG frame header too short for its width", jpeg_start + jpeg_segment(0xC0, raw({8, 0, 5})) + be32(0), status::damaged, 0, 0, {},
         jpeg_walk},
        {"JPEG 0 high (a DNL's)", jpeg_start + jpeg_frame(0xC0, 5, 0), status::damaged, 0, 0, {}, "its JPEG frame header gives a size of 0"},
        {"JPEG 0 wide", jpeg_start + jpeg_frame(0xC0, 0, 5), status::damaged, 0, 0, {}, "its JPEG frame header gives a size of 0"},
        {"JPEG cut before its frame", jpeg_start + jfif + jpeg_segment(0xDB, "x").substr(0, 3), status::cut, 0, 0, {},
         "it ends before its JPEG frame header"},

        {"BMP, OS/2's 12-byte header", bmp(12, 4, 4), status::sized, 4, 4, {}, nullptr},
        {"BMP, OS/2's 64-byte header", bmp(64, 9, 8), status::sized, 9, 8, {}, nullptr},
        {"BMP", bmp(40, 5, 3), status::sized, 5, 3, {}, nullptr},
        {"BMP top-down", bmp(40, 5, -3), status::sized, 5, 3, {}, nullptr},
        {"BMP V5, top-down at the largest height", bmp(124, 7, -0x7FFFFFFF), status::sized, 7, 0x7FFFFFFF, {}, nullptr},
        {"BMP V4", bmp(108, 2, 1), status::sized, 2, 1, {}, nullptr},
        {"BMP 0 wide", bmp(40, 0, 3), status::damaged, 0, 0, {}, bmp_size},
        {"BMP of a negative width", bmp(40, -5, 3), status::damaged, 0, 0, {}, bmp_size},
        {"BMP 0 high", bmp(56, 5, 0), status::damaged, 0, 0, {}, bmp_size},
        {"BMP of height INT32_MIN", bmp(40, 5, INT32_MIN), status::damaged, 0, 0, {}, bmp_size},
        {"BMP, OS/2's, 0 wide", bmp(12, 0, 4), status::damaged, 0, 0, {}, bmp_size},

        {"ICO with a DIB and a PNG", icon(1, {icon_dib(16, 32), png(48, 40)}), status::sized, 48, 40,
         {{0, 0, 16, 16, 38, 48, false}, {0, 0, 48, 40, 86, 45, true}}, nullptr},
        {"ICO whose largest entries are equal", icon(1, {icon_dib(8, 16), icon_dib(32, 16), icon_dib(16, 32)}), status::sized, 32, 8,
         {{0, 0, 8, 8, 54, 48, false}, {0, 0, 32, 8, 102, 48, false}, {0, 0, 16, 16, 150, 48, false}}, nullptr},
        {"CUR", icon(2, {icon_dib(32, 64)}), status::sized, 32, 32, {{0, 0, 32, 32, 22, 48, false}}, nullptr},
        {"ICO whose entry lies past its end", icon(1, {icon_dib(16, 32)}).substr(0, 22 + 47), status::cut, 0, 0, {},
         "it ends before the last of its images"},
        {"ICO whose directory is cut", icon(1, {icon_dib(16, 32), icon_dib(16, 32)}).substr(0, 30), status::cut, 0, 0, {},
         "it ends inside its directory"},
        {"ICO whose DIB header is too small", icon(1, {le32(12) + icon_dib(16, 32).substr(4)}), status::damaged, 0, 0, {},
         "an icon entry's header is of no known kind"},
        {"ICO whose DIB is of a negative width", icon(1, {icon_dib(-16, 32)}), status::damaged, 0, 0, {},
         "an icon entry's header gives an impossible size"},
        {"ICO whose entry is too small for its header", icon(1, {icon_dib(16, 32).substr(0, 39)}), status::damaged, 0, 0, {},
         "an icon entry is too small for its header"},
        {"ICO whose PNG has no IHDR first", icon(1, {png(16, 16).replace(12, 4, "IDAT")}), status::damaged, 0, 0, {},
         "its first PNG chunk is not its header (IHDR)"},

        {"WebP, lossy", webp_lossy(640, 480), status::sized, 640, 480, {}, nullptr},
        {"WebP, lossless", webp_lossless(16384, 3), status::sized, 16384, 3, {}, nullptr},
        {"WebP, extended", webp_extended(70000, 5), status::sized, 70000, 5, {}, nullptr},
        {"WebP, lossy, without a start code", webp_lossy(640, 480).replace(24, 1, "\x02"), status::damaged, 0, 0, {},
         "its VP8 frame has no start code"},
        {"WebP, lossy, 0 wide", webp_lossy(0, 480), status::damaged, 0, 0, {}, "its VP8 frame gives a size of 0"},
        {"WebP, lossless, without its signature", webp_lossless(5, 5).replace(20, 1, "\x2E"), status::damaged, 0, 0, {},
         "its VP8L image has no signature"},
        {"WebP whose first chunk is ALPH", webp("ALPH", std::string(20, '\0')), status::damaged, 0, 0, {},
         "its first WebP chunk is of no known kind"},

        {"PBM, plain, with comments", "P1\n# made by hand\n 12 # wide\n# high:\n\t7\n0 1 0 1", status::sized, 12, 7, {}, nullptr},
        {"PBM, raw", "P4\n3 2\n\xA0\x40", status::sized, 3, 2, {}, nullptr},
        {"PBM, a comment after the magic and CR line ends", "P4#a\r5\r6\r", status::sized, 5, 6, {}, nullptr},
        {"PBM, a comment right after the width", "P1 3#a\n2 ", status::sized, 3, 2, {}, nullptr},
        {"PBM behind a byte-order mark", "\xEF\xBB\xBFP1 2 3\n", status::sized, 2, 3, {}, nullptr},
        {"PBM at INT32_MAX", "P4 2147483647 0002147483647\n", status::sized, 0x7FFFFFFF, 0x7FFFFFFF, {}, nullptr},
        {"PBM past INT32_MAX", "P4 1 2147483648\n", status::damaged, 0, 0, {}, "its PBM header's size is too large"},
        {"PBM of a negative width", "P1 -3 2\n", status::damaged, 0, 0, {}, "its PBM header's size is not a number"},
        {"PBM with a letter in its width", "P1 3x 2\n", status::damaged, 0, 0, {}, "its PBM header's size is not a number"},
        {"PBM whose height ends the bytes", "P4 3 2", status::cut, 0, 0, {}, "it ends inside its PBM header"},
        {"PBM cut inside a comment", "P4 3 # high", status::cut, 0, 0, {}, "it ends inside its PBM header"},

        {"bitmap", wm(5, 3), status::sized, 5, 3, {}, nullptr},
        {"bitmap 0 wide", wm(0, 7), status::sized, 0, 7, {}, nullptr},
        {"bitmap of a negative width", wm(-1, 7), status::damaged, 0, 0, {}, "its header gives a negative size"},
        {"bitmap of a negative height", wm(7, INT32_MIN), status::damaged, 0, 0, {}, "its header gives a negative size"},

        {"TIFF", "II*\0\x08\0\0\0"s, status::unsized, 0, 0, {}, nullptr},
        {"TIFF, big-endian", "MM\0*\0\0\0\x08"s, status::unsized, 0, 0, {}, nullptr},
        {"PDF", "%PDF-1.4\n", status::unsized, 0, 0, {}, nullptr},
        {"PostScript", "%!PS-Adobe-3.0\n", status::unsized, 0, 0, {}, nullptr},
        {"XBM", "#define i_width 8\n#define i_height 1\n", status::unsized, 0, 0, {}, nullptr},
        {"XPM", "/* XPM */\n", status::unsized, 0, 0, {}, nullptr},
        {"SVG", "<svg width=\"4\" height=\"4\"/>", status::unsized, 0, 0, {}, nullptr},
        {"XML", "<?xml version=\"1.0\"?>\n<data/>", status::unsized, 0, 0, {}, nullptr},
        {"gzip", "\x1F\x8B\x08\0\0\0\0\0"s, status::unsized, 0, 0, {}, nullptr},
        {"PGM", "P5 1 1 255\n\0"s, status::unsized, 0, 0, {}, nullptr},
        {"PPM", "P6 1 1 255\n\0\0\0"s, status::unsized, 0, 0, {}, nullptr},
        {"PAM", "P7\nWIDTH 1\n", status::unsized, 0, 0, {}, nullptr},

        {"text", "hello, world\n", status::unknown, 0, 0, {}, nullptr},
        {"BMP of no DIB size the table knows", bmp(41, 5, 3), status::unknown, 0, 0, {}, nullptr},
        {"ICO of no images", "\0\0\x01\0\0\0\x10\x10\0\0"s, status::unknown, 0, 0, {}, nullptr},
        {"nothing", "", status::cut, 0, 0, {}, "it is empty"},
        {"the start of a GIF's signature", "GIF8", status::cut, 0, 0, {}, "it ends before its format can be told"},
    };
}

// Headers are compared as text. EXPECT rather than ASSERT lets the remaining cases run after a
// failure, each named by its own message.
TEST(PmImageSizes, EachFormatsSizeFromItsHeader) {
    for (const header_case& each : header_cases()) {
        pm_image_header got = header_of(each.bytes);
        // The expected format is left empty, which does no harm because the text does not include
        // it.
        EXPECT_EQ(shown(got), shown(pm_image_header{each.status, {}, each.width, each.height, each.frames, each.problem})) << each.name;
    }
}

// Reading a header must not name a format differently from pm_format_of, which sees only the first
// pm_format_bytes of the input.
TEST(PmImageSizes, TheFormatIsTheOnePmFormatOfNames) {
    for (const header_case& each : header_cases()) {
        // The smaller of the two lengths, so that a short input is not read past its end.
        size_t named = each.bytes.size() < pm_format_bytes ? each.bytes.size() : pm_format_bytes;
        pm_format expected = pm_format_of(reinterpret_cast<const unsigned char*>(each.bytes.data()), named);
        pm_format got = header_of(each.bytes).format;
        EXPECT_EQ(got.kind, expected.kind) << each.name;
        // Both are char pointers, and EXPECT_EQ compares those by address: the two calls must hand
        // out the very same text, not just an equal one.
        EXPECT_EQ(got.description, expected.description) << each.name;
    }
    // A format that gives its size behind a byte-order mark keeps its kind.
    EXPECT_EQ(header_of("\xEF\xBB\xBFP4 1 1\n\x80").format.kind, pm_format_kind::pbm_behind_mark);
}

// Each format's file, and the bytes its size needs: every prefix shorter
// than that is cut; every longer one gives the whole file's size (and, for
// a GIF, the frames so far), or, where it ends inside a GIF's image
// descriptor, is cut.
TEST(PmImageSizes, EveryPrefixIsCutOrGivesTheWholeSize) {
    // needed is the shortest prefix that gives a size. For the PNG it is 24: signature 8, chunk
    // length 4, type 4, sizes 8.
    struct fixture {
        const char* name;
        std::string bytes;
        size_t needed;
    };
    // A screen of 25 bytes with its table and an extension of 8: the first descriptor starts at
    // 33, and 10 bytes more, 43, give the first frame.
    const std::string gif_first = gif_screen("GIF89a", 20, 10, 1) + gif_extension(0xF9, {raw({4, 0, 0, 0})});
    // The stray bytes and fill bytes make the prefixes also end between markers, where the reader
    // is looking for the next FF.
    const std::string jpeg_first = jpeg_start + jfif + raw({0, 0x13, 0xFF, 0xFF});
    // The header includes the line end after the height: without it "7" might be the start of a
    // longer number, so the prefix one byte shorter is still cut.
    const std::string pbm_header = "P1\n# made by hand\n 12 # wide\n# high:\n\t7\n";
    // An icon needs all its bytes, since each entry must lie whole within the file: its last
    // prefix but one is cut too.
    const std::string icon_file = icon(1, {icon_dib(16, 32), png(48, 40)});
    const fixture fixtures[] = {
        {"PNG", png(300, 200), 24},
        {"GIF", gif_first + gif_image(0, 0, 20, 10, -1) + gif_image(5, 2, 7, 3, 2) + ";", gif_first.size() + 10},
        {"JPEG", jpeg_first + jpeg_frame(0xC0, 64, 48) + jpeg_segment(0xDA, "x"), jpeg_first.size() + 9},
        {"BMP, OS/2's", bmp(12, 4, 4), 22},
        {"BMP", bmp(40, 5, 3), 26},
        {"ICO", icon_file, icon_file.size()},
        {"CUR", icon(2, {icon_dib(32, 64)}), 22 + 48},
        {"WebP, lossy", webp_lossy(640, 480), 30},
        {"WebP, lossless", webp_lossless(1000, 700), 25},
        {"WebP, extended", webp_extended(70000, 5), 30},
        {"PBM", pbm_header + "0 1 0 1", pbm_header.size()},
        {"PBM behind a byte-order mark", "\xEF\xBB\xBFP4 2 3\n\x80\x40", 10},
        {"bitmap", wm(5, 3), 14},
    };
    // An ASSERT that fails below leaves the whole test, so the later formats are then not tried.
    for (const fixture& each : fixtures) {
        pm_image_header whole = header_of(each.bytes);
        ASSERT_EQ(shown(whole.status), "sized") << each.name;
        // From no bytes at all up to and including the whole file.
        for (size_t size = 0; size <= each.bytes.size(); ++size) {
            // A buffer of exactly these bytes, so that a read past them is
            // a sanitizer's finding.
            std::vector<unsigned char> prefix(each.bytes.begin(), each.bytes.begin() + static_cast<ptrdiff_t>(size));
            // For size 0 the vector may hand over a null pointer, so the reader has to cope with
            // that as long as the size is 0.
            pm_image_header got = pm_read_image_header(prefix.data(), prefix.size());
            std::string where = std::string(each.name) + ", its first " + std::to_string(size) + " bytes: " + shown(got);
            // Too short must be reported as cut, with a reason, and never as damaged or with a
            // size from missing bytes.
            if (size < each.needed) {
                EXPECT_EQ(shown(got.status), "cut") << where;
                EXPECT_NE(got.problem, nullptr) << where;
                continue;
            }
            // Excuses only the GIF. Its second descriptor begins at offset 48, so prefixes of 49
            // to 57 bytes end inside it and may be cut again after shorter ones were sized. The
            // null check has to come before the string is built from the problem.
            if (got.status == pm_header_status::cut && whole.frames.size() > 1 && got.problem != nullptr &&
                std::string(got.problem) == "it ends inside a GIF image descriptor") {
                continue;
            }
            ASSERT_EQ(shown(got.status), "sized") << where;
            EXPECT_EQ(got.width, whole.width) << where;
            EXPECT_EQ(got.height, whole.height) << where;
            // Asserted before the next line, which would otherwise run its iterator past the end
            // of the whole file's frames.
            ASSERT_LE(got.frames.size(), whole.frames.size()) << where;
            // A shorter prefix may know fewer frames, but those it gives must be the first ones of
            // the whole file, unchanged and in order.
            std::vector<pm_image_frame> seen(whole.frames.begin(), whole.frames.begin() + static_cast<ptrdiff_t>(got.frames.size()));
            EXPECT_EQ(shown(got.frames), shown(seen)) << where;
            // A GIF that gives a size must have at least one frame by then, and a format without
            // frames must not make one up.
            EXPECT_EQ(got.frames.empty(), whole.frames.empty()) << where;
        }
    }
}

// The table brackets two limits: a side of 16384 and an area of 100,000,000. 16384x6103 is
// 99,991,552 and passes, 16384x6104 is 100,007,936 and does not; 10000x10000 is exactly at the
// limit and passes.
TEST(PmImageSizes, LimitsHoldTheImageAndEveryFrame) {
    struct size_case {
        uint32_t width, height;
        bool within;
    };
    const size_case sizes[] = {
        {16384, 1, true},     {16385, 1, false},   {1, 16384, true},      {1, 16385, false},
        {16384, 6103, true},  {16384, 6104, false}, {10000, 10000, true}, {10000, 10001, false},
        {12000, 12000, false}, {0, 0, true},        {0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const size_case& each : sizes) {
        std::string name = std::to_string(each.width) + "x" + std::to_string(each.height);
        // Placed at 0,0, so that where it ends equals its own size and both headers below must
        // report the same numbers.
        const pm_image_frame frame = {0, 0, each.width, each.height, 0, 0, false};
        // The same size once as the image itself, with no frames, and once as a second frame whose
        // image and first frame are 1x1. The second form fails if the check stops at the image or
        // at the first frame.
        const pm_image_header as_image = {pm_header_status::sized, {}, each.width, each.height, {}, nullptr};
        // Behind a frame that fits, on a screen that fits.
        const pm_image_header as_frame = {pm_header_status::sized, {}, 1, 1, {{0, 0, 1, 1, 0, 0, false}, frame}, nullptr};
        for (const pm_image_header& header : {as_image, as_frame}) {
            // 7 is a marker that is none of the sizes tried: it must still be there when the image
            // is within the limits, and be replaced by the offending size when it is not.
            uint32_t width = 7;
            uint32_t height = 7;
            EXPECT_EQ(pm_image_within_limits(header, &width, &height), each.within) << name;
            EXPECT_EQ(width, each.within ? 7u : each.width) << name;
            EXPECT_EQ(height, each.within ? 7u : each.height) << name;
        }
    }

    // Read from their bytes: a GIF's screen that fits and its frames that
    // do not; an icon whose largest entry fits and whose widest does not.
    struct refused_case {
        // These go through the reader first, so the frames' places and order are those it found.
        std::string bytes;
        // The size reported must be that of the first frame past a limit, in the file's order.
        const char* first_past;
    };
    // In the first, 12000x12000 is past the area and comes before the 20000 wide frame. In the
    // second, 200x200 has twice the area of 20000x1, so the icon's own size fits while its other
    // entry does not. The last two have frames that fit by themselves; the offset is added: 16000
    // + 1000 = 17000 and 11000 + 10000 = 21000.
    const refused_case refused[] = {
        {gif_screen("GIF89a", 1, 1, -1) + gif_image(0, 0, 12000, 12000, -1) + gif_image(0, 0, 20000, 1, -1) + ";", "12000x12000"},
        {icon(1, {icon_dib(200, 400), png(20000, 1)}), "20000x1"},
        // A frame placed past its screen, by where it ends.
        {gif_screen("GIF89a", 100, 100, -1) + gif_image(16000, 0, 1000, 1, -1) + ";", "17000x1"},
        {gif_screen("GIF89a", 100, 100, -1) + gif_image(0, 11000, 10, 10000, -1) + ";", "10x21000"},
    };
    for (const refused_case& each : refused) {
        pm_image_header header = header_of(each.bytes);
        // Reading has to succeed: large sizes are refused by the limits, not by the reader, which
        // reports them as they stand.
        ASSERT_EQ(shown(header.status), "sized") << shown(header);
        // Starts at 0, so that a refusal that failed to fill in the size would show as "0x0"
        // below.
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_FALSE(pm_image_within_limits(header, &width, &height)) << shown(header);
        EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), each.first_past) << shown(header);
    }
}

}  // namespace
