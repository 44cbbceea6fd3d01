// The decoding room on Linux: GdkPixbuf's loaders. Each image goes to the
// loader of the format the header reader sized, never to the one GdkPixbuf
// would guess from the bytes, so that what is decoded is what was held to
// the limits. Every call has a loader of its own and this file keeps no
// state, so images may be decoded on several threads at once.
#include "decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A format the header reader names (its pm_format description), the
// GdkPixbuf loader that reads it, and the Debian package that installs
// that loader. An SVG image may also be named as XML or as gzip (.svgz)
// when its root element is past the bytes the formats table reads.
struct format_loader {
    const char* description;
    const char* loader;
    const char* images;  // the format as "... images need the package" names it
    const char* package;
};
const format_loader format_loaders[] = {
    {"a PNG image", "png", "PNG images", "libgdk-pixbuf-2.0-0"},
    {"a GIF image", "gif", "GIF images", "libgdk-pixbuf-2.0-0"},
    {"a JPEG image", "jpeg", "JPEG images", "libgdk-pixbuf-2.0-0"},
    {"a BMP image", "bmp", "BMP images", "libgdk-pixbuf-2.0-0"},
    {"a WebP image", "webp", "WebP images", "webp-pixbuf-loader"},
    {"a PBM image", "pnm", "PBM images", "libgdk-pixbuf-2.0-0"},
    {"an ICO (Windows icon) image", "ico", "ICO images", "libgdk-pixbuf-2.0-0"},
    {"a CUR (Windows cursor) image", "ico", "CUR images", "libgdk-pixbuf-2.0-0"},
    {"an SVG image", "svg", "SVG images", "librsvg2-common"},
    {"an XML file, perhaps an SVG image", "svg", "SVG images", "librsvg2-common"},
    {"a gzip-compressed file (a compressed document, or an .svgz image)", "svg", "SVG images", "librsvg2-common"},
};

const format_loader* loader_of(const char* description) {
    for (const format_loader& entry : format_loaders) {
        if (description != nullptr && strcmp(entry.description, description) == 0) return &entry;
    }
    return nullptr;
}

struct object_unref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct error_free {
    void operator()(GError* error) const { g_error_free(error); }
};
using loader_held = std::unique_ptr<GdkPixbufLoader, object_unref>;
using pixbuf_held = std::unique_ptr<GdkPixbuf, object_unref>;
using error_held = std::unique_ptr<GError, error_free>;


// An SVG's drawing size, chosen once its loader knows its own.
struct drawing {
    const pm_format* format;
    uint32_t longer;
    uint32_t width = 0, height = 0;
    bool past_limits = false;
};

// size-prepared: draws the SVG with its longer side at the size asked,
// unless that is past the limits, when it is drawn at one pixel, to be
// refused (a loader cannot be stopped from here).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* svg = static_cast<drawing*>(data);
    // A drawing without a size of its own is taken as square.
    uint32_t own_width = 1, own_height = 1;
    if (width > 0 && height > 0) {
        own_width = static_cast<uint32_t>(width);
        own_height = static_cast<uint32_t>(height);
    }
    decode_fit_longer_side(own_width, own_height, svg->longer, &svg->width, &svg->height);
    svg->past_limits = !decode_within_limits(*svg->format, svg->width, svg->height);
    if (svg->past_limits) {
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    } else {
        gdk_pixbuf_loader_set_size(loader, static_cast<int>(svg->width), static_cast<int>(svg->height));
    }
}

// What a failed GdkPixbuf call says, the format named, on one line (a
// loader's message may end in a line end, and may quote the file); a
// loader that is not installed is named by its package.
std::string failure(const GError* error, const pm_format& format, const format_loader& loader) {
    if (error != nullptr && error->domain == GDK_PIXBUF_ERROR && error->code == GDK_PIXBUF_ERROR_UNKNOWN_TYPE) {
        return std::string(loader.images) + " need the package " + loader.package;
    }
    std::string reason = error != nullptr && error->message != nullptr ? error->message : "its decoder gave no reason";
    while (!reason.empty() && static_cast<unsigned char>(reason.back()) <= ' ') reason.pop_back();
    for (char& c : reason) {
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = ' ';
    }
    return "GdkPixbuf cannot read this " + decode_without_article(format) + ": " + reason;
}

// The bytes through the loader: the image (a GIF's first frame, as
// GdkPixbuf composites it on the screen), or the reason there is none.
std::string load(const unsigned char* bytes, size_t size, const pm_format& format, const format_loader& loader, drawing* svg,
                 pixbuf_held* image) {
    GError* raw_error = nullptr;
    loader_held held(gdk_pixbuf_loader_new_with_type(loader.loader, &raw_error));
    error_held error(raw_error);
    if (!held) return failure(error.get(), format, loader);
    if (svg != nullptr) {
        g_signal_connect_data(held.get(), "size-prepared", reinterpret_cast<GCallback>(on_size_prepared), svg, nullptr, GConnectFlags{});
    }
    bool written = gdk_pixbuf_loader_write(held.get(), bytes, size, &raw_error) != FALSE;
    // Closed whatever happened, as a loader must be; its error only when
    // the bytes went in.
    bool closed = gdk_pixbuf_loader_close(held.get(), written ? &raw_error : nullptr) != FALSE;
    error.reset(raw_error);
    if (!written || !closed) return failure(error.get(), format, loader);
    GdkPixbuf* loaded = nullptr;
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(held.get());
    if (strcmp(loader.loader, "gif") == 0 && animation != nullptr) {
        loaded = gdk_pixbuf_animation_get_static_image(animation);
    } else {
        loaded = gdk_pixbuf_loader_get_pixbuf(held.get());
    }
    if (loaded == nullptr) return failure(nullptr, format, loader);
    image->reset(static_cast<GdkPixbuf*>(g_object_ref(loaded)));
    return "";
}

// Any pixbuf of 8-bit RGB, with alpha or not, at any row stride, as
// straight RGBA rows (GdkPixbuf's alpha is straight too).
std::string copy_rgba(GdkPixbuf* pixbuf, decoded_image* image) {
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        channels != (alpha ? 4 : 3)) {
        return "GdkPixbuf gave pixels of a kind not known here";
    }
    auto width = static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf)), height = static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf));
    auto stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const unsigned char* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image->width = width;
    image->height = height;
    image->rgba.resize(size_t{width} * height * 4);
    unsigned char* to = image->rgba.data();
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* from = pixels + y * stride;
        // RGBA rows are ours already: copied whole, not a channel at a time.
        if (alpha) {
            memcpy(to, from, size_t{width} * 4);
            to += size_t{width} * 4;
            continue;
        }
        for (uint32_t x = 0; x < width; ++x, from += channels, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    return "";
}

}  // namespace

std::string decode_image(const unsigned char* bytes, size_t size, const pm_image_header& header, const decode_options& options,
                         decoded_image* image) {
    *image = decoded_image{};
    if (header.problem != nullptr) return header.problem;
    if (header.format.description == nullptr) return "it is in no format known here";
    const format_loader* loader = loader_of(header.format.description);
    if (loader == nullptr) return "it is " + std::string(header.format.description) + ", which is not decoded here";
    bool svg = strcmp(loader->loader, "svg") == 0;
    if (header.status != (svg ? pm_header_status::unsized : pm_header_status::sized)) return "its size was not read before decoding";
    uint32_t width = header.width, height = header.height;
    if (!svg && !pm_image_within_limits(header, &width, &height)) return "it is " + decode_larger_than_limits(width, height);

    std::string entry_bytes;
    const unsigned char* decoded_bytes = bytes;
    size_t decoded_size = size;
    bool icon = strcmp(loader->loader, "ico") == 0;
    if (icon) {
        if (header.frames.empty()) return "it holds no image";
        // Without a size, the image is kept as it is: the largest entry.
        const pm_image_frame& entry = header.frames[decode_icon_entry(header, options.size != 0 ? options.size : UINT32_MAX)];
        if (uint64_t{entry.data_offset} + entry.data_size > size) return "its header is not these bytes' own";
        entry_bytes = decode_icon_entry_bytes(bytes, entry);
        decoded_bytes = reinterpret_cast<const unsigned char*>(entry_bytes.data());
        decoded_size = entry_bytes.size();
        if (entry.png) loader = loader_of("a PNG image");
    }
    if (strcmp(loader->loader, "png") == 0 && !decode_png_is_whole(decoded_bytes, decoded_size)) {
        return "it is cut short or damaged: its PNG chunks do not reach the image's end (IEND)";
    }
    if (strcmp(loader->loader, "bmp") == 0 && !decode_bmp_is_whole(bytes, size, header.width, header.height)) {
        return "it is cut short: its rows end before the image's last";
    }
    drawing drawn{&header.format, options.size != 0 ? options.size : decode_default_svg_size};
    pixbuf_held pixbuf;
    std::string problem = load(decoded_bytes, decoded_size, header.format, *loader, svg ? &drawn : nullptr, &pixbuf);
    if (!problem.empty()) return problem;
    if (drawn.past_limits) return "drawn at " + decode_larger_than_limits(drawn.width, drawn.height);
    // The header's size was held to the limits; the decoder's is too, in
    // case the two ever differ.
    width = static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf.get()));
    height = static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf.get()));
    if (!decode_within_limits(header.format, width, height)) return "GdkPixbuf decoded it at " + decode_larger_than_limits(width, height);
    if (!svg && options.size != 0 && std::max(width, height) > options.size) {
        decode_fit_longer_side(width, height, options.size, &width, &height);
        pixbuf.reset(gdk_pixbuf_scale_simple(pixbuf.get(), static_cast<int>(width), static_cast<int>(height), GDK_INTERP_BILINEAR));
        if (!pixbuf) return "GdkPixbuf cannot scale this " + decode_without_article(header.format) + " down: out of memory";
    }
    problem = copy_rgba(pixbuf.get(), image);
    if (!problem.empty()) *image = decoded_image{};
    return problem;
}

void decode_prepare_for_many() {
#if defined(__GLIBC__)
    // Each image's buffers (the decoder's and the caller's, 1 MiB each for
    // a 512-pixel icon) are freed before the next: glibc would hand them
    // back to the system after each image and fault them in again, which
    // cost a folder of icons more than a third of its time. Kept for reuse
    // up to a bound instead.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}
