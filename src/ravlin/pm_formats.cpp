// Other image formats, named by the bytes they start with: what users give
// a program by mistake. Read only where a run fails anyway.
#include "pm_record.h"
#include "ravlin.h"

#include <cstring>

namespace {

using bytes = const unsigned char*;

bool starts_with(bytes start, size_t size, const char* signature, size_t length) {
    return size >= length && memcmp(start, signature, length) == 0;
}

// The portable anymap family by its magic number: "P" and a digit, then
// whitespace or a comment.
pm_format pnm_format_of(bytes start, size_t size) {
    if (size < 3 || start[0] != 'P' || !(pbm_is_whitespace(start[2]) || start[2] == '#')) return {pm_format_kind::unknown, nullptr};
    switch (start[1]) {
        case '1': case '4': return {pm_format_kind::pbm, "a PBM image"};
        case '2': case '5': return {pm_format_kind::pnm, "a PGM (graymap) image"};
        case '3': case '6': return {pm_format_kind::pnm, "a PPM (pixmap) image"};
        case '7': return {pm_format_kind::pnm, "a PAM image"};
        default: return {pm_format_kind::unknown, nullptr};
    }
}

uint32_t little_endian_32(bytes at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// "BM", then the file size, two reserved fields that are 0, the raster's
// offset, and the size of a DIB header of a known kind.
bool is_bmp(bytes start, size_t size) {
    if (size < 18 || start[0] != 'B' || start[1] != 'M' || little_endian_32(start + 6) != 0) return false;
    switch (little_endian_32(start + 14)) {
        case 12: case 40: case 52: case 56: case 64: case 108: case 124: return true;
        default: return false;
    }
}

bool is_name_character(unsigned char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "#define NAME_width 16": its first line defines a name ending in _width.
bool is_xbm(bytes start, size_t size) {
    const char define[] = "#define";
    if (!starts_with(start, size, define, sizeof define - 1)) return false;
    size_t at = sizeof define - 1;
    if (at >= size || (start[at] != ' ' && start[at] != '\t')) return false;
    while (at < size && (start[at] == ' ' || start[at] == '\t')) ++at;
    size_t name = at;
    while (at < size && is_name_character(start[at])) ++at;
    const char width[] = "_width";
    size_t length = sizeof width - 1;
    return at - name > length && memcmp(start + at - length, width, length) == 0 && at < size &&
           (start[at] == ' ' || start[at] == '\t');
}

}  // namespace

pm_format pm_format_of(const unsigned char* start, size_t size) {
    struct signature {
        pm_format format;
        const char* bytes;
        size_t length;
    };
    static const signature signatures[] = {
        {{pm_format_kind::other, "a PNG image"}, "\x89PNG\r\n\x1A\n", 8},
        {{pm_format_kind::other, "a GIF image"}, "GIF87a", 6},
        {{pm_format_kind::other, "a GIF image"}, "GIF89a", 6},
        {{pm_format_kind::other, "a JPEG image"}, "\xFF\xD8\xFF", 3},
        {{pm_format_kind::other, "a TIFF image"}, "II*\0", 4},
        {{pm_format_kind::other, "a TIFF image"}, "MM\0*", 4},
        {{pm_format_kind::other, "a PDF document"}, "%PDF-", 5},
        {{pm_format_kind::other, "a PostScript document"}, "%!", 2},
        {{pm_format_kind::wm, "a CMU window manager bitmap"}, "\xF1\x00\x40\xBB", 4},
    };
    for (const signature& each : signatures) {
        if (starts_with(start, size, each.bytes, each.length)) return each.format;
    }
    if (size >= 12 && memcmp(start, "RIFF", 4) == 0 && memcmp(start + 8, "WEBP", 4) == 0) {
        return {pm_format_kind::other, "a WebP image"};
    }
    if (is_bmp(start, size)) return {pm_format_kind::other, "a BMP image"};
    if (is_xbm(start, size)) return {pm_format_kind::other, "an XBM image"};
    pm_format pnm = pnm_format_of(start, size);
    if (pnm.kind != pm_format_kind::unknown) return pnm;
    // A PBM image that an editor saved with a UTF-8 byte-order mark first.
    if (starts_with(start, size, "\xEF\xBB\xBF", 3) && pnm_format_of(start + 3, size - 3).kind == pm_format_kind::pbm) {
        return {pm_format_kind::pbm_behind_mark, "a PBM image"};
    }
    return {pm_format_kind::unknown, nullptr};
}

pm_format pm_format_of_stream(FILE* stream, const unsigned char* read, size_t count) {
    unsigned char start[pm_format_bytes];
    if (count > sizeof start) count = sizeof start;
    memcpy(start, read, count);
    pm_record* record = pm_record_of(stream);
    for (int c; count < sizeof start && (c = pm_getc(record)) != EOF; ++count) start[count] = static_cast<unsigned char>(c);
    // A read that failed says nothing of what the input is.
    if (record->read_error != 0) pm_report_early_end(stream, "");
    return pm_format_of(start, count);
}
