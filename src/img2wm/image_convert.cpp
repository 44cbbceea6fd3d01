// One image to one bitmap, and what the bitmap looks like beside its source.
#include "image_convert.h"

#include "convert_pbm.h"
#include "decode.h"
#include "pm_files.h"
#include "ravlin.h"
#include "wm_read.h"
#include "wm_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// A bitmap read by the project's reader and written again: the same pixels,
// its fill made white.
void copy_bitmap(FILE* input) {
    int width = 0, height = 0;
    wm_readwminit(input, &width, &height);
    wm_write_header(height, width);
    int rows = pm_rows_to_read(width, height);
    size_t stride = (static_cast<size_t>(width) + 7) / 8;
    pm_growing_row buffer;
    for (int y = 0; y < rows;) {
        int arrived = wm_readrows_packed(input, &buffer, width, rows - y);
        // The reader gives white as 1, the writer takes black as 1.
        for (size_t i = 0; i < stride * static_cast<size_t>(arrived); ++i) buffer.bytes[i] = static_cast<unsigned char>(~buffer.bytes[i]);
        wm_add_rows_packed(buffer.bytes, width, arrived);
        y += arrived;
    }
    pm_close(input);
    wm_finish_raster();
    wm_flush_output();
}

}  // namespace

// Under auto a threshold is the icon method's, and auto's own was no help.
const char* image_blank_advice(picture_method method) {
    return method == picture_method::automatic ? "try --method photo or a high --threshold, such as 230"
                                               : "try --method auto, --method silhouette or a higher --threshold";
}
const char* image_all_black_advice(picture_method method) {
    return method == picture_method::automatic ? "try --method photo or a low --threshold, such as 60"
                                               : "try --method auto or a lower --threshold";
}

void image_throw_failure(const char* message) { throw image_failure(message); }

image_outcome image_convert(const char* name, const unsigned char* bytes, size_t size, const image_settings& settings) {
    image_outcome outcome;
    pm_image_header header = pm_read_image_header(bytes, size);
    pm_format_kind kind = header.format.kind;
    if (kind == pm_format_kind::pbm || kind == pm_format_kind::pbm_behind_mark || kind == pm_format_kind::wm) {
        try {
            FILE* input = pm_open_memory(bytes, size, name);
            if (kind == pm_format_kind::wm) {
                copy_bitmap(input);
            } else {
                convert_pbm_to_wm(input);
            }
        } catch (const image_failure& failure) {
            // The library's message names the stream already: the reason is
            // what follows its name.
            std::string message = failure.what();
            char shown[pm_shown_size];
            pm_printable(name, shown, sizeof shown);
            size_t named = strlen(shown);
            if (message.compare(0, named, shown) == 0 && message.compare(named, 2, ": ") == 0) message.erase(0, named + 2);
            outcome.failure = message;
            outcome.output_failed = message.compare(0, 11, "write error") == 0;
        }
        return outcome;
    }
    if (header.status == pm_header_status::unknown || (header.format.description == nullptr && header.status != pm_header_status::cut)) {
        outcome.failure = size == 0 ? "it is empty, not an image" : "its content is no image known here (PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM)";
        return outcome;
    }
    if (header.status == pm_header_status::cut && header.problem == nullptr) {
        outcome.failure = "it ends before its image's size";
        return outcome;
    }
    decode_options options;
    options.size = settings.size;
    decoded_image image;
    outcome.failure = decode_image(bytes, size, header, options, &image);
    if (!outcome.failure.empty()) return outcome;
    picture_rgba pixels{image.rgba.data(), image.width, image.height, size_t{image.width} * 4};
    try {
        uint64_t black = picture_write_bitmap(pixels, settings.method, settings.threshold);
        wm_flush_output();
        picture_look look = picture_judge(pixels, black);
        outcome.blank = look == picture_look::blank;
        outcome.all_black = look == picture_look::all_black;
    } catch (const image_failure& failure) {
        // The image is in memory: only its output can fail.
        outcome.failure = failure.what();
        outcome.output_failed = true;
    }
    return outcome;
}

std::string image_read_file(const char* name, std::vector<unsigned char>* bytes) {
    bytes->clear();
    bool from_stdin = strcmp(name, "-") == 0;
    // A folder opens for reading on some systems, and is refused as
    // "permission denied" when locked: it is named as what it is.
    bool directory = false;
    if (!from_stdin && pm_file_exists(name, &directory) && directory) return "is a directory, not an image";
    std::string too_large = "it holds more than " + std::to_string(image_max_file_bytes >> 20) + " MiB, more than any image within the limits";
    // A file's size is known before a byte is read; a stream's as it comes.
    std::error_code unknown;
    if (!from_stdin && std::filesystem::file_size(std::filesystem::u8path(name), unknown) > image_max_file_bytes && !unknown) return too_large;
    FILE* input = from_stdin ? stdin : pm_open_file(name);
    if (input == nullptr) return strerror(errno);
    std::string problem;
    unsigned char block[1 << 16];
    for (;;) {
        errno = 0;
        size_t got = fread(block, 1, sizeof block, input);
        if (bytes->size() + got > image_max_file_bytes) {
            problem = too_large;
            break;
        }
        bytes->insert(bytes->end(), block, block + got);
        if (got < sizeof block) {
            if (ferror(input)) problem = std::string("read error: ") + strerror(errno != 0 ? errno : EIO);
            break;
        }
    }
    if (!from_stdin && fclose(input) != 0 && problem.empty()) problem = std::string("read error: ") + strerror(errno);
    return problem;
}
