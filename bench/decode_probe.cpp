// The decoder's own cost, for img2wm's benchmark: each file through
// GdkPixbuf alone, on one thread, as img2wm would decode it (an SVG drawn
// with its longer side at 48 pixels), and nothing else done with the
// pixels.
//
//   decode_probe FILE...       the files named
//   decode_probe < LIST        the files in LIST, each name ended by a NUL
//
// Each file it cannot decode is named on standard error, and the status is
// then 1.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int svg_size = 48;

bool is_svg(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot != nullptr && (strcasecmp(dot, ".svg") == 0 || strcasecmp(dot, ".svgz") == 0);
}

struct tally {
    unsigned long decoded = 0;
    unsigned long failed = 0;
};

void decode(const char* name, tally* counts) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = is_svg(name) ? gdk_pixbuf_new_from_file_at_size(name, svg_size, svg_size, &error)
                                     : gdk_pixbuf_new_from_file(name, &error);
    if (pixbuf == nullptr) {
        fprintf(stderr, "decode_probe: %s: %s\n", name, error != nullptr ? error->message : "no reason given");
        if (error != nullptr) g_error_free(error);
        ++counts->failed;
        return;
    }
    g_object_unref(pixbuf);
    ++counts->decoded;
}

}  // namespace

int main(int argc, char** argv) {
    tally counts;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) decode(argv[i], &counts);
    } else {
        char* name = nullptr;
        size_t capacity = 0;
        while (getdelim(&name, &capacity, '\0', stdin) > 0) {
            if (name[0] != '\0') decode(name, &counts);
        }
        free(name);
    }
    if (counts.failed != 0) fprintf(stderr, "decode_probe: %lu of %lu failed\n", counts.failed, counts.failed + counts.decoded);
    return counts.failed == 0 ? 0 : 1;
}
