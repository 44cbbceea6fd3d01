// The pixels-to-bits core as the page's check calls it natively:
//
//     rgba_to_wm METHOD THRESHOLD WIDTH HEIGHT < pixels > bitmap
//
// METHOD auto, icon, silhouette or photo (auto takes no threshold: THRESHOLD
// is given and not used); the pixels are WIDTH x HEIGHT RGBA
// bytes, straight alpha, row by row.
#include "picture.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    // Binary standard streams, as the programs have them (Windows).
    pbm_init(&argc, argv);
    if (argc != 5) {
        fprintf(stderr, "usage: rgba_to_wm auto|icon|silhouette|photo THRESHOLD WIDTH HEIGHT < pixels > bitmap\n");
        return 2;
    }
    picture_method method = picture_method::icon;
    if (strcmp(argv[1], "silhouette") == 0) method = picture_method::silhouette;
    else if (strcmp(argv[1], "photo") == 0) method = picture_method::photo;
    else if (strcmp(argv[1], "auto") == 0) method = picture_method::automatic;
    else if (strcmp(argv[1], "icon") != 0) return 2;
    int threshold = atoi(argv[2]);
    auto width = static_cast<uint32_t>(strtoul(argv[3], nullptr, 10));
    auto height = static_cast<uint32_t>(strtoul(argv[4], nullptr, 10));
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4 + 1);
    size_t wanted = pixels.size() - 1;
    if (fread(pixels.data(), 1, wanted, stdin) != wanted) {
        fprintf(stderr, "rgba_to_wm: fewer pixels than %lu by %lu\n", static_cast<unsigned long>(width),
                static_cast<unsigned long>(height));
        return 1;
    }
    picture_write_bitmap({pixels.data(), width, height, static_cast<size_t>(width) * 4}, method, threshold);
    wm_flush_output();
    return 0;
}
