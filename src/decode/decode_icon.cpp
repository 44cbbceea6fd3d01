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

std::string decode_without_article(const pm_format& format) {
    std::string description = format.description;
    return description.substr(description.find(' ') + 1);
}

std::string decode_larger_than_limits(uint32_t width, uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + " pixels, larger than the limits (" + std::to_string(pm_max_side) +
           " pixels a side, " + std::to_string(pm_max_pixels / 1000000) + " megapixels)";
}

bool decode_within_limits(const pm_format& format, uint32_t width, uint32_t height) {
    pm_image_header sized{pm_header_status::sized, format, width, height, {}, nullptr};
    return pm_image_within_limits(sized, &width, &height);
}

// width x height scaled so that its longer side is longer, the shorter
// rounded to the nearest pixel and at least one.
void decode_fit_longer_side(uint32_t width, uint32_t height, uint32_t longer, uint32_t* fitted_width, uint32_t* fitted_height) {
    uint32_t wide = std::max(width, height), narrow = std::min(width, height);
    auto scaled = static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{narrow} * longer + wide / 2) / wide));
    *fitted_width = width >= height ? longer : scaled;
    *fitted_height = width >= height ? scaled : longer;
}
