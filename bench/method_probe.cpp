// The methods' bench helper: each image decoded as img2wm decodes it (an
// SVG drawn with its longer side at 48 pixels), then turned into bits by
// the core's methods, for bench/themes_bench.py to measure.
//
//   method_probe METHOD... < LIST
//
// LIST: file names, one a line. METHOD: icon, silhouette, photo or auto,
// each at the threshold 128. For each file, a line on standard output:
// "NAME\tWIDTH\tHEIGHT\n", then its RGBA pixels (straight alpha, rows of
// WIDTH pixels), then for each METHOD in turn a byte a pixel, 1 black;
// or "NAME\t-\tREASON\n" for a file not decoded.
#include "decode.h"
#include "image_convert.h"
#include "picture.h"
#include "pm_setup.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool method_named(const char* text, picture_method* method) {
    static const struct { const char* name; picture_method method; } names[] = {
        {"icon", picture_method::icon}, {"silhouette", picture_method::silhouette},
        {"photo", picture_method::photo}, {"auto", picture_method::automatic}};
    for (const auto& entry : names) {
        if (strcmp(text, entry.name) == 0) {
            *method = entry.method;
            return true;
        }
    }
    return false;
}

// The bitmap's pixels, a byte each, read back from the writer's bytes:
// a 14-byte header, then rows of whole bytes with white as 1.
std::vector<unsigned char> bits_of(const decoded_image& image, picture_method method) {
    char* written = nullptr;
    size_t size = 0;
    FILE* output = open_memstream(&written, &size);
    wm_set_output(output);
    picture_write_bitmap({image.rgba.data(), image.width, image.height, size_t{image.width} * 4}, method, 128);
    wm_flush_output();
    fclose(output);
    wm_set_output(stdout);
    std::vector<unsigned char> bits(size_t{image.width} * image.height);
    size_t stride = (image.width + 7) / 8;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            unsigned char byte = static_cast<unsigned char>(written[14 + y * stride + x / 8]);
            bits[size_t{y} * image.width + x] = ((byte >> (7 - x % 8)) & 1) == 0;
        }
    }
    free(written);
    return bits;
}

void probe(const std::string& name, const std::vector<picture_method>& methods) {
    std::vector<unsigned char> bytes;
    std::string problem = image_read_file(name.c_str(), &bytes);
    decoded_image image;
    if (problem.empty()) {
        pm_image_header header = pm_read_image_header(bytes.data(), bytes.size());
        problem = decode_image(bytes.data(), bytes.size(), header, decode_options{}, &image);
    }
    if (problem.empty() && (image.width == 0 || image.height == 0)) problem = "no pixels";
    if (!problem.empty()) {
        printf("%s\t-\t%s\n", name.c_str(), problem.c_str());
        return;
    }
    printf("%s\t%u\t%u\n", name.c_str(), image.width, image.height);
    fwrite(image.rgba.data(), 1, image.rgba.size(), stdout);
    for (picture_method method : methods) {
        std::vector<unsigned char> bits = bits_of(image, method);
        fwrite(bits.data(), 1, bits.size(), stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    pm_name_program(argv[0]);
    std::vector<picture_method> methods;
    for (int i = 1; i < argc; ++i) {
        picture_method method;
        if (!method_named(argv[i], &method)) {
            fprintf(stderr, "usage: method_probe icon|silhouette|photo|auto... < LIST\n");
            return 2;
        }
        methods.push_back(method);
    }
    std::string name;
    while (std::getline(std::cin, name)) {
        if (!name.empty()) probe(name, methods);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
