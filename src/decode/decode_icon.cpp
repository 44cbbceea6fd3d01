// The icon entry a decoder is given, chosen and cut out here, the same for
// every platform's decoder.
#include "decode.h"

#include <algorithm>

namespace {

uint64_t pixels_of(const pm_image_frame& entry) { return uint64_t{entry.width} * entry.height; }

void put_le16(std::string* bytes, uint32_t value) {
    *bytes += static_cast<char>(value & 0xFF);
    *bytes += static_cast<char>(value >> 8 & 0xFF);
}

}  // namespace

size_t decode_icon_entry(const pm_image_header& header, uint32_t size) {
    size_t fitting = header.frames.size();  // none yet
    size_t largest = 0;
    for (size_t index = 0; index < header.frames.size(); ++index) {
        const pm_image_frame& entry = header.frames[index];
        if (pixels_of(entry) > pixels_of(header.frames[largest])) largest = index;
        bool fits = std::max(entry.width, entry.height) >= size;
        if (fits && (fitting == header.frames.size() || pixels_of(entry) < pixels_of(header.frames[fitting]))) fitting = index;
    }
    return fitting < header.frames.size() ? fitting : largest;
}

std::string decode_icon_entry_bytes(const unsigned char* bytes, const pm_image_frame& entry) {
    std::string data(reinterpret_cast<const char*>(bytes) + entry.data_offset, entry.data_size);
    if (entry.png) return data;
    // The directory's bits a pixel, from the DIB's own header (at 14).
    uint32_t bits = entry.data_size >= 16 ? uint32_t{bytes[entry.data_offset + 14]} | uint32_t{bytes[entry.data_offset + 15]} << 8 : 0;
    // Reserved, type 1 (an icon), one entry; then the entry: width and
    // height (0 for 256 or more), no palette count, reserved, one plane,
    // its bits, its size, and its offset, just past the directory.
    std::string file;
    put_le16(&file, 0);
    put_le16(&file, 1);
    put_le16(&file, 1);
    file += static_cast<char>(entry.width >= 256 ? 0 : entry.width);
    file += static_cast<char>(entry.height >= 256 ? 0 : entry.height);
    file += std::string(2, '\0');
    put_le16(&file, 1);
    put_le16(&file, bits);
    put_le16(&file, entry.data_size & 0xFFFF);
    put_le16(&file, entry.data_size >> 16);
    put_le16(&file, 22);
    put_le16(&file, 0);
    return file + data;
}
