// Whether an image's bytes hold all of it, where a decoder would give what
// it read of a cut file as if it were whole: GdkPixbuf's PNG loader fills
// the rows a cut IDAT never reached and reports no error.
#include "decode.h"

bool decode_png_is_whole(const unsigned char* bytes, size_t size) {
    // The signature, then chunks (length, type, data, CRC) up to IEND.
    size_t at = 8;
    while (size >= 12 && at <= size - 12) {
        uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > size - 12 - at) return false;
        if (bytes[at + 4] == 'I' && bytes[at + 5] == 'E' && bytes[at + 6] == 'N' && bytes[at + 7] == 'D') return true;
        at += 12 + size_t{length};
    }
    return false;
}

namespace {

uint32_t little_endian(const unsigned char* at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

}  // namespace

bool decode_bmp_is_whole(const unsigned char* bytes, size_t size, uint32_t width, uint32_t height) {
    if (size < 26) return false;
    uint32_t offset = little_endian(bytes + 10, 4);
    uint32_t bits = 0, compression = 0;
    if (little_endian(bytes + 14, 4) == 12) {
        bits = little_endian(bytes + 24, 2);  // the OS/2 header's
    } else {
        if (size < 34) return false;
        bits = little_endian(bytes + 28, 2);
        compression = little_endian(bytes + 30, 4);
    }
    // Run-length rows have no size to know beforehand: their decoder meets
    // their end. Other rows are padded to 4 bytes.
    if (compression != 0 && compression != 3 && compression != 6) return true;
    uint64_t stride = (uint64_t{width} * bits + 31) / 32 * 4;
    return uint64_t{offset} + stride * height <= size;
}
