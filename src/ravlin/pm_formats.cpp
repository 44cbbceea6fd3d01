// Other image formats, named by the bytes they start with: what users give
// a program by mistake. Read only where a run fails anyway, and only while
// some format can still match what was read, so that a wrong input on a
// pipe held open is named at once. Each format names the reader of its
// size too (pm_image_sizes.cpp), so that a program that hands images to a
// decoder knows one format and its size from one table.
#include "pm_image_sizes.h"
#include "pm_record.h"
#include "ravlin.h"
#include "wm_format.h"

#include <cstdint>
#include <cstring>

namespace {

using byte_string = const unsigned char*;

// How far the first bytes of an input agree with a format's signature.
enum class match { ruled_out, undecided, matched };

// A signature of fixed bytes.
match fixed_match(byte_string start, size_t size, const char* signature, size_t length) {
    size_t compared = size < length ? size : length;
    if (memcmp(start, signature, compared) != 0) return match::ruled_out;
    return size < length ? match::undecided : match::matched;
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

// The portable anymap family by its magic number: "P" and a digit (any of
// digits, as given), then whitespace or a comment; from offset at.
match pnm_match(byte_string start, size_t size, size_t at, const char* digits) {
    if (size <= at) return match::undecided;
    if (start[at] != 'P') return match::ruled_out;
    if (size <= at + 1) return match::undecided;
    if (start[at + 1] == '\0' || strchr(digits, start[at + 1]) == nullptr) return match::ruled_out;
    if (size <= at + 2) return match::undecided;
    return pbm_is_whitespace(start[at + 2]) || start[at + 2] == '#' ? match::matched : match::ruled_out;
}

// "RIFF", the file size, "WEBP".
match webp_match(byte_string start, size_t size) {
    match riff = fixed_match(start, size, "RIFF", 4);
    if (riff != match::matched) return riff;
    if (size <= 8) return match::undecided;
    return fixed_match(start + 8, size - 8, "WEBP", 4);
}

// "BM", the file size, two reserved fields that are 0, the raster's
// offset, and the size of a DIB header of a known kind (little-endian).
match bmp_match(byte_string start, size_t size) {
    match magic = fixed_match(start, size, "BM", 2);
    if (magic != match::matched) return magic;
    for (size_t at = 6; at < 10 && at < size; ++at) {
        if (start[at] != 0) return match::ruled_out;
    }
    if (size < 14) return match::undecided;
    static const unsigned char dib_sizes[] = {12, 40, 52, 56, 64, 108, 124};
    for (unsigned char dib : dib_sizes) {
        const unsigned char expected[4] = {dib, 0, 0, 0};
        match each = fixed_match(start + 14, size - 14, reinterpret_cast<const char*>(expected), 4);
        if (each != match::ruled_out) return each;
    }
    return match::ruled_out;
}

// "#define NAME_width 16": its first line defines a name ending in _width,
// the name any run of characters but blanks and line ends (file names
// make names such as "gs_l.xbm_width").
match xbm_match(byte_string start, size_t size) {
    const char define[] = "#define";
    const size_t defined = sizeof define - 1;
    match keyword = fixed_match(start, size, define, defined);
    if (keyword != match::matched) return keyword;
    size_t at = defined;
    if (at == size) return match::undecided;
    if (!is_blank(start[at])) return match::ruled_out;
    while (at < size && is_blank(start[at])) ++at;
    size_t name = at;
    while (at < size && !pbm_is_whitespace(start[at])) ++at;
    if (at == size) return match::undecided;
    const char width[] = "_width";
    const size_t length = sizeof width - 1;
    bool named = at - name > length && memcmp(start + at - length, width, length) == 0;
    return named && is_blank(start[at]) ? match::matched : match::ruled_out;
}

// A whole word from offset at: the word, then one of the characters in
// ends (so that "<svg" is not the start of "<svgfoo").
match word_match(byte_string start, size_t size, size_t at, const char* word, const char* ends) {
    if (size <= at) return match::undecided;
    size_t length = strlen(word);
    match each = fixed_match(start + at, size - at, word, length);
    if (each != match::matched) return each;
    if (size <= at + length) return match::undecided;
    // memchr, not strchr, which would find a zero byte at the end of ends.
    return memchr(ends, start[at + length], strlen(ends)) != nullptr ? match::matched : match::ruled_out;
}

const char utf8_mark[] = "\xEF\xBB\xBF";
const char xml_blanks[] = " \t\r\n";

size_t past_xml_blanks(byte_string start, size_t size, size_t at) {
    while (at < size && memchr(xml_blanks, start[at], strlen(xml_blanks)) != nullptr) ++at;
    return at;
}

// Where an XML document's text starts: past a UTF-8 byte-order mark if
// it has one, else 0; none (SIZE_MAX) while the bytes may yet be one.
size_t xml_text_start(byte_string start, size_t size) {
    match mark = fixed_match(start, size, utf8_mark, 3);
    if (mark == match::undecided) return SIZE_MAX;
    return mark == match::matched ? 3 : 0;
}

// Where an item that ends with close ("?>", "-->") ends, searched from
// at: just past close, or 0 while the bytes end before it.
size_t item_end(byte_string start, size_t size, size_t at, const char* close) {
    size_t length = strlen(close);
    for (; at + length <= size; ++at) {
        if (memcmp(start + at, close, length) == 0) return at + length;
    }
    return 0;
}

// An XML document whose first element, or document type, is svg, as far
// as the bytes show: an XML declaration, comments, processing
// instructions and blanks may come first (blanks even before the
// declaration, which SVG renderers take). Undecided while they run on, so
// a prolog longer than the bytes naming reads leaves it an XML file.
match svg_match(byte_string start, size_t size) {
    size_t at = xml_text_start(start, size);
    if (at == SIZE_MAX) return match::undecided;
    for (bool first = true;; first = false) {
        at = past_xml_blanks(start, size, at);
        match element = word_match(start, size, at, "<svg", " \t\r\n/>");
        if (element != match::ruled_out) return element;
        match doctype = word_match(start, size, at, "<!DOCTYPE", xml_blanks);
        if (doctype == match::undecided) return doctype;
        if (doctype == match::matched) {
            at = past_xml_blanks(start, size, at + strlen("<!DOCTYPE"));
            return word_match(start, size, at, "svg", " \t\r\n>[");
        }
        // The XML declaration opens the document; other processing
        // instructions may follow it.
        match instruction = first ? word_match(start, size, at, "<?xml", xml_blanks) : fixed_match(start + at, size - at, "<?", 2);
        match comment = fixed_match(start + at, size - at, "<!--", 4);
        if (instruction == match::undecided || comment == match::undecided) return match::undecided;
        if (instruction == match::ruled_out && comment == match::ruled_out) return match::ruled_out;
        at = instruction == match::matched ? item_end(start, size, at + 2, "?>") : item_end(start, size, at + 4, "-->");
        if (at == 0) return match::undecided;
    }
}

// What may start an SVG image that the bytes do not show as one: an XML
// declaration or a comment.
match xml_match(byte_string start, size_t size) {
    size_t at = xml_text_start(start, size);
    if (at == SIZE_MAX) return match::undecided;
    at = past_xml_blanks(start, size, at);
    match declaration = word_match(start, size, at, "<?xml", xml_blanks);
    if (declaration != match::ruled_out) return declaration;
    return fixed_match(start + at, size - at, "<!--", 4);
}

// A Windows icon or cursor (type 1 or 2): a reserved 0, the type, a
// count of images that is not 0, the first image's entry, whose reserved
// byte is 0 (255 as .NET writes it); little-endian.
match icon_match(byte_string start, size_t size, char type) {
    const char head[] = {0, 0, type, 0};
    match each = fixed_match(start, size, head, sizeof head);
    if (each != match::matched) return each;
    if (size >= 6 && start[4] == 0 && start[5] == 0) return match::ruled_out;
    if (size < 10) return match::undecided;
    return start[9] == 0 || start[9] == 255 ? match::matched : match::ruled_out;
}

// The bitmap's magic number as the bytes it starts with.
const char wm_magic_bytes[] = {static_cast<char>(wm_magic >> 24), static_cast<char>(wm_magic >> 16),
                               static_cast<char>(wm_magic >> 8), static_cast<char>(wm_magic)};

struct signature {
    pm_format format;
    match (*match_of)(byte_string start, size_t size);
    pm_size_reader size_of;  // null where the size is not read
};

// The formats, in the order in which they are tried: the first that
// matches names the input, and its reader gives its size.
const signature signatures[] = {
    {{pm_format_kind::other, "a PNG image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "\x89PNG\r\n\x1A\n", 8); }, pm_png_size},
    {{pm_format_kind::other, "a GIF image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "GIF87a", 6); }, pm_gif_size},
    {{pm_format_kind::other, "a GIF image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "GIF89a", 6); }, pm_gif_size},
    {{pm_format_kind::other, "a JPEG image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "\xFF\xD8\xFF", 3); }, pm_jpeg_size},
    {{pm_format_kind::other, "a TIFF image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "II*\0", 4); }, nullptr},
    {{pm_format_kind::other, "a TIFF image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "MM\0*", 4); }, nullptr},
    {{pm_format_kind::other, "a PDF document"}, [](byte_string s, size_t n) { return fixed_match(s, n, "%PDF-", 5); }, nullptr},
    {{pm_format_kind::other, "a PostScript document"}, [](byte_string s, size_t n) { return fixed_match(s, n, "%!", 2); }, nullptr},
    {{pm_format_kind::wm, "a CMU window manager bitmap"}, [](byte_string s, size_t n) { return fixed_match(s, n, wm_magic_bytes, sizeof wm_magic_bytes); }, pm_wm_size},
    {{pm_format_kind::other, "a WebP image"}, webp_match, pm_webp_size},
    {{pm_format_kind::other, "a BMP image"}, bmp_match, pm_bmp_size},
    {{pm_format_kind::other, "an XBM image"}, xbm_match, nullptr},
    {{pm_format_kind::other, "an XPM image"}, [](byte_string s, size_t n) { return fixed_match(s, n, "/* XPM */", 9); }, nullptr},
    {{pm_format_kind::other, "an SVG image"}, svg_match, nullptr},
    {{pm_format_kind::other, "an XML file, perhaps an SVG image"}, xml_match, nullptr},
    // gzip's magic and its one method, deflate.
    {{pm_format_kind::other, "a gzip-compressed file (a compressed document, or an .svgz image)"},
     [](byte_string s, size_t n) { return fixed_match(s, n, "\x1F\x8B\x08", 3); }, nullptr},
    {{pm_format_kind::other, "an ICO (Windows icon) image"}, [](byte_string s, size_t n) { return icon_match(s, n, 1); }, pm_icon_size},
    {{pm_format_kind::other, "a CUR (Windows cursor) image"}, [](byte_string s, size_t n) { return icon_match(s, n, 2); }, pm_icon_size},
    {{pm_format_kind::pbm, "a PBM image"}, [](byte_string s, size_t n) { return pnm_match(s, n, 0, "14"); }, pm_pbm_size},
    {{pm_format_kind::pnm, "a PGM (graymap) image"}, [](byte_string s, size_t n) { return pnm_match(s, n, 0, "25"); }, nullptr},
    {{pm_format_kind::pnm, "a PPM (pixmap) image"}, [](byte_string s, size_t n) { return pnm_match(s, n, 0, "36"); }, nullptr},
    {{pm_format_kind::pnm, "a PAM image"}, [](byte_string s, size_t n) { return pnm_match(s, n, 0, "7"); }, nullptr},
    // A PBM image that an editor saved with a UTF-8 byte-order mark first.
    {{pm_format_kind::pbm_behind_mark, "a PBM image"},
     [](byte_string s, size_t n) {
         match mark = fixed_match(s, n, utf8_mark, 3);
         return mark == match::matched ? pnm_match(s, n, 3, "14") : mark;
     },
     // Its size is read from past the mark, which the match saw whole.
     [](byte_string s, size_t n, pm_image_header* h) { return pm_pbm_size(s + 3, n - 3, h); }},
};

}  // namespace

pm_size_reader pm_size_reader_of(const unsigned char* start, size_t size, pm_format* format) {
    for (const signature& each : signatures) {
        if (each.match_of(start, size) == match::matched) {
            *format = each.format;
            return each.size_of;
        }
    }
    *format = {pm_format_kind::unknown, nullptr};
    return nullptr;
}

pm_format pm_format_of(const unsigned char* start, size_t size) {
    pm_format format;
    pm_size_reader_of(start, size, &format);
    return format;
}

bool pm_format_may_follow(const unsigned char* start, size_t size) {
    if (size >= pm_format_bytes) return false;
    for (const signature& each : signatures) {
        if (each.match_of(start, size) == match::undecided) return true;
    }
    return false;
}

pm_format pm_format_of_stream(FILE* stream, const unsigned char* read, size_t count) {
    unsigned char start[pm_format_bytes];
    if (count > sizeof start) count = sizeof start;
    memcpy(start, read, count);
    pm_record* record = pm_record_of(stream);
    // One byte at a time, and only while it can change the answer: the
    // next byte may never come.
    for (int c; pm_format_may_follow(start, count) && (c = pm_getc(record)) != EOF; ++count) {
        start[count] = static_cast<unsigned char>(c);
    }
    // A read that failed says nothing of what the input is.
    if (record->read_error != 0) pm_report_early_end(stream, "");
    return pm_format_of(start, count);
}
