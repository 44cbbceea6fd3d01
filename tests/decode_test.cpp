// The decoding room (GdkPixbuf): every image the test writes itself, byte
// by byte (image_makers.h), decoded to the exact RGBA it holds; the icon
// entry chosen by size, alone; a GIF frame on its screen; rasters scaled
// down to a size and never up; SVG drawn at a size; the limits held before
// and after decoding; a reason, never a crash, for cut or foreign bytes.
#include "decode.h"
#include "image_makers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace image_makers;

namespace {

pm_image_header header_of(const std::string& bytes) {
    return pm_read_image_header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

struct decoding {
    std::string problem;
    decoded_image image;
};
decoding decode_with(const std::string& bytes, const pm_image_header& header, uint32_t size) {
    decoding result;
    result.problem = decode_image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header, {size}, &result.image);
    return result;
}
decoding decode(const std::string& bytes, uint32_t size = 0) { return decode_with(bytes, header_of(bytes), size); }

// The first pixel that differs, or "" when the decoded image is expected's, pixel for pixel.
std::string difference(const decoded_image& image, const rgba_image& expected) {
    if (image.width != expected.width || image.height != expected.height) {
        return "decoded " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", expected " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    for (size_t at = 0; at < expected.rgba.size(); ++at) {
        if (image.rgba.at(at) != expected.rgba[at]) {
            size_t pixel = at / 4;
            return "pixel " + std::to_string(pixel % expected.width) + "," + std::to_string(pixel / expected.width) + " channel " +
                   std::to_string(at % 4) + " is " + std::to_string(image.rgba[at]) + ", expected " + std::to_string(expected.rgba[at]);
        }
    }
    return "";
}

rgba_image opaque(rgba_image image) {
    for (size_t at = 3; at < image.rgba.size(); at += 4) image.rgba[at] = 255;
    return image;
}

rgba_image filled(uint32_t width, uint32_t height, std::vector<unsigned char> pixel) {
    rgba_image image{width, height, {}};
    for (size_t count = 0; count < size_t{width} * height; ++count) image.rgba.insert(image.rgba.end(), pixel.begin(), pixel.end());
    return image;
}

// A palette of four: red, half-transparent green, blue, and clear black
// (GdkPixbuf gives a transparent GIF pixel as black, whatever its entry).
const std::vector<unsigned char> four_colours = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0};
// Every entry used, in no simple order.
indexed_image indexed(uint32_t width, uint32_t height, const std::vector<unsigned char>& palette) {
    indexed_image image{width, height, {}, palette};
    size_t entries = palette.size() / 4;
    for (uint32_t at = 0; at < width * height; ++at) image.indexes.push_back(static_cast<unsigned char>((at * 7 + at / width) % entries));
    return image;
}
// The same GIF colours, opaque but for the transparent index's.
std::vector<unsigned char> gif_colours(int transparent) {
    std::vector<unsigned char> palette = four_colours;
    for (size_t entry = 0; entry < 4; ++entry) palette[entry * 4 + 3] = static_cast<int>(entry) == transparent ? 0 : 255;
    return palette;
}

std::string pbm_p4(uint32_t width, uint32_t height, const std::string& raster) {
    return "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + raster;
}

std::string svg(uint32_t width, uint32_t height) {
    // Its left half red, its right half clear.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(width / 2) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"#FF0000\"/></svg>";
}
// What that SVG gives at width x height: red to the middle, then clear.
rgba_image half_red(uint32_t width, uint32_t height) {
    rgba_image image = filled(width, height, {0, 0, 0, 0});
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width / 2; ++x) {
            unsigned char* pixel = &image.rgba[(size_t{y} * width + x) * 4];
            pixel[0] = 255, pixel[3] = 255;
        }
    }
    return image;
}

TEST(DecodeIconEntry, SmallestAtLeastTheSizeElseTheLargest) {
    struct entry_case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
        uint32_t size;
        size_t chosen;
    };
    const entry_case cases[] = {
        {"between two", {{16, 16}, {32, 32}, {48, 48}}, 24, 1},
        {"exactly one", {{16, 16}, {32, 32}, {48, 48}}, 32, 1},
        {"just past one", {{16, 16}, {32, 32}, {48, 48}}, 33, 2},
        {"past all: the largest", {{16, 16}, {32, 32}, {48, 48}}, 64, 2},
        {"0: the smallest", {{16, 16}, {32, 32}, {48, 48}}, 0, 0},
        {"out of order", {{48, 48}, {16, 16}, {32, 32}}, 20, 2},
        {"out of order, past all", {{32, 32}, {48, 48}, {16, 16}}, 100, 1},
        {"the longer side counts", {{8, 40}, {32, 32}}, 36, 0},
        {"the largest by pixels, not by side", {{100, 10}, {40, 40}}, 200, 1},
        {"the smallest by pixels, not by side", {{40, 40}, {100, 10}}, 30, 1},
        {"equals fitting: the first", {{32, 32}, {64, 16}, {16, 64}}, 20, 0},
        {"equals past all: the first", {{64, 16}, {32, 32}}, 100, 0},
        {"one entry", {{16, 16}}, 48, 0},
    };
    for (const entry_case& test : cases) {
        pm_image_header header{pm_header_status::sized, {}, 0, 0, {}, nullptr};
        for (auto [width, height] : test.sizes) header.frames.push_back({0, 0, width, height, 0, 0, false});
        EXPECT_EQ(decode_icon_entry(header, test.size), test.chosen) << test.what;
    }
}

TEST(DecodeIconEntry, PngAsItIsDibAsAnIconOfItsOwn) {
    std::string dib = icon_dib(pattern(3, 2, 1));
    std::string png = png_rgba(pattern(2, 2, 2));
    std::string file = icon({{png, 2, 2}, {dib, 3, 2}});
    auto bytes = reinterpret_cast<const unsigned char*>(file.data());
    pm_image_header header = header_of(file);
    ASSERT_EQ(header.frames.size(), 2u);
    EXPECT_EQ(decode_icon_entry_bytes(bytes, header.frames[0]), png);
    // Reserved, type 1, one entry: 3x2, no palette, reserved, one plane,
    // 32 bits, the size, at 22.
    auto size = static_cast<uint32_t>(dib.size());
    std::string directory = std::string("\0\0\1\0\1\0\3\2\0\0\1\0\x20\0", 14) + static_cast<char>(size & 0xFF) +
                            static_cast<char>(size >> 8) + std::string("\0\0\x16\0\0\0", 6);
    EXPECT_EQ(decode_icon_entry_bytes(bytes, header.frames[1]), directory + dib);
    // 256 or more is 0 in the directory, whatever the entry's own header says.
    pm_image_frame large = header.frames[1];
    large.width = 300, large.height = 257;
    std::string wrapped = decode_icon_entry_bytes(bytes, large);
    EXPECT_EQ(wrapped.substr(6, 2), std::string(2, '\0'));
    EXPECT_EQ(wrapped.substr(8), directory.substr(8) + dib);
}

TEST(Decode, LosslessFormatsGiveTheirPixels) {
    rgba_image picture = pattern(7, 5, 1);
    indexed_image palette = indexed(6, 4, four_colours);
    indexed_image gif_picture = indexed(6, 4, gif_colours(-1));
    indexed_image gif_transparent = indexed(6, 4, gif_colours(3));
    struct format_case {
        const char* what;
        std::string bytes;
        rgba_image expected;
    };
    const format_case cases[] = {
        {"PNG, RGBA", png_rgba(picture), picture},
        {"PNG, RGB", png_rgb(picture), opaque(picture)},
        {"PNG, a palette with tRNS", png_palette(palette), rgba_of(palette)},
        {"GIF", gif(gif_picture, {6, 4, 0, 0, -1}), rgba_of(gif_picture)},
        {"GIF, a transparent index", gif(gif_transparent, {6, 4, 0, 0, 3}), rgba_of(gif_transparent)},
        {"BMP, 24 bits", bmp_24(picture), opaque(picture)},
        {"BMP, 32 bits with an alpha mask", bmp_32_bitfields(picture), picture},
        {"BMP, 32 bits without one: opaque", bmp_32_rgb(picture), opaque(picture)},
        {"ICO, a 32-bit DIB with its mask", icon({{icon_dib(picture), 7, 5}}), picture},
        {"ICO, a PNG", icon({{png_rgba(picture), 7, 5}}), picture},
        {"CUR, a 32-bit DIB", icon({{icon_dib(picture), 7, 5}}, 2), picture},
        {"PBM", pbm_p4(3, 2, "\xA0\x40"), opaque(rgba_of({3, 2, {0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 255, 255, 255, 255}}))},
    };
    for (const format_case& test : cases) {
        decoding result = decode(test.bytes);
        EXPECT_EQ(result.problem, "") << test.what;
        EXPECT_EQ(difference(result.image, test.expected), "") << test.what;
    }
}

TEST(Decode, IconEntryChosenBySizeAndDecodedAlone) {
    // The largest first, so that taking the first entry is seen; the 16
    // and 48 are PNG, the 32 a DIB.
    rgba_image small = pattern(16, 16, 1), middle = pattern(32, 32, 2), large = pattern(48, 48, 3);
    std::string file = icon({{png_rgba(large), 48, 48}, {png_rgba(small), 16, 16}, {icon_dib(middle), 32, 32}});
    struct size_case {
        uint32_t size;
        const rgba_image* expected;
    };
    const size_case cases[] = {{16, &small}, {32, &middle}, {48, &large}, {100, &large}, {0, &large}};
    for (const size_case& test : cases) {
        decoding result = decode(file, test.size);
        EXPECT_EQ(result.problem, "") << test.size;
        EXPECT_EQ(difference(result.image, *test.expected), "") << "at size " << test.size;
    }
    // Between two: the larger of them, scaled down to the size.
    decoding between = decode(file, 20);
    EXPECT_EQ(between.image.width, 20u);
    EXPECT_EQ(between.image.height, 20u);
}

TEST(Decode, GifFirstFrameOnItsScreen) {
    // A 5x5 frame at 3,4 on a 20x20 screen, its last colour transparent;
    // clear all around it.
    indexed_image frame = indexed(5, 5, gif_colours(3));
    rgba_image expected = filled(20, 20, {0, 0, 0, 0});
    rgba_image frame_pixels = rgba_of(frame);
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            for (size_t channel = 0; channel < 4; ++channel) {
                expected.rgba[((y + 4) * 20 + x + 3) * 4 + channel] = frame_pixels.rgba[(y * 5 + x) * 4 + channel];
            }
        }
    }
    std::string first = gif(frame, {20, 20, 3, 4, 3});
    decoding result = decode(first);
    EXPECT_EQ(result.problem, "");
    EXPECT_EQ(difference(result.image, expected), "");
    // A second frame after it, elsewhere on the screen, is not drawn.
    std::string second = gif(indexed(4, 4, gif_colours(-1)), {20, 20, 12, 12, -1});
    size_t screen = 13 + 4 * 3;  // the screen's fields and its colour table
    decoding both = decode(first.substr(0, first.size() - 1) + second.substr(screen));
    EXPECT_EQ(both.problem, "");
    EXPECT_EQ(difference(both.image, expected), "");
}

TEST(Decode, RastersScaledDownToTheSizeNeverUp) {
    struct scale_case {
        uint32_t width, height, size;
        uint32_t scaled_width, scaled_height;
    };
    const scale_case cases[] = {
        {40, 20, 10, 10, 5}, {20, 40, 10, 5, 10}, {30, 7, 10, 10, 2}, {7, 30, 10, 2, 10}, {100, 1, 10, 10, 1},
        {40, 20, 40, 40, 20}, {40, 20, 100, 40, 20}, {40, 20, 0, 40, 20},
    };
    // One colour, half transparent: it stays that colour, straight, when scaled.
    const std::vector<unsigned char> colour = {200, 100, 50, 128};
    for (const scale_case& test : cases) {
        decoding result = decode(png_rgba(filled(test.width, test.height, colour)), test.size);
        EXPECT_EQ(result.problem, "");
        EXPECT_EQ(difference(result.image, filled(test.scaled_width, test.scaled_height, colour)), "")
            << test.width << "x" << test.height << " at size " << test.size;
    }
    // Not scaled, every pixel as it was.
    rgba_image picture = pattern(40, 20, 4);
    EXPECT_EQ(difference(decode(png_rgba(picture), 40).image, picture), "");
}

TEST(Decode, SvgDrawnWithItsLongerSideAtTheSize) {
    struct svg_case {
        uint32_t width, height, size;
        uint32_t drawn_width, drawn_height;
    };
    const svg_case cases[] = {
        {40, 20, 0, 48, 24}, {40, 20, 100, 100, 50}, {40, 20, 10, 10, 5}, {20, 40, 0, 24, 48}, {40, 40, 16, 16, 16},
    };
    for (const svg_case& test : cases) {
        decoding result = decode(svg(test.width, test.height), test.size);
        EXPECT_EQ(result.problem, "");
        // Every pixel: at these sizes the rect's edge falls between two pixels.
        EXPECT_EQ(difference(result.image, half_red(test.drawn_width, test.drawn_height)), "")
            << test.width << "x" << test.height << " at size " << test.size;
    }
}

TEST(Decode, LimitsHeldBeforeAndAfterDecoding) {
    std::string limits = " pixels, larger than the limits (16384 pixels a side, 100 megapixels)";
    // Refused from its header, before any decoder.
    std::string wide = png_rgba(filled(16385, 1, {1, 2, 3, 4}));
    EXPECT_EQ(decode(wide).problem, "it is 16385x1" + limits);
    // A decoder that gives more than the header said is refused too.
    EXPECT_EQ(decode_with(wide, header_of(png_rgba(filled(1, 1, {1, 2, 3, 4}))), 0).problem, "GdkPixbuf decoded it at 16385x1" + limits);
    // An SVG is not drawn past them.
    EXPECT_EQ(decode(svg(40, 20), 16385).problem, "drawn at 16385x8193" + limits);
    EXPECT_EQ(decode(svg(40, 40), 10001).problem, "drawn at 10001x10001" + limits);
}

TEST(Decode, CutOrForeignBytesGiveAReason) {
    // Cut at each chunk's end, the last one's (IEND) too, and inside the
    // pixels' chunk: a reason and no image (GdkPixbuf itself would give a
    // cut image's missing rows as if they were there).
    rgba_image picture = pattern(5, 5, 5);
    std::string png = png_rgba(picture);
    std::vector<size_t> ends = png_chunk_ends(png);
    std::vector<size_t> cuts(ends.begin(), ends.end() - 1);
    cuts.push_back(ends[ends.size() - 2] - 20);
    for (size_t end : cuts) {
        decoding result = decode(png.substr(0, end));
        EXPECT_NE(result.problem, "") << "cut at " << end;
        EXPECT_EQ(result.image.rgba.size(), 0u) << "cut at " << end;
    }
    EXPECT_EQ(decode(png.substr(0, ends[ends.size() - 2])).problem,
              "it is cut short or damaged: its PNG chunks do not reach the image's end (IEND)");
    struct foreign_case {
        const char* what;
        std::string bytes;
        std::string problem;
    };
    std::string header_only = png.substr(0, png_chunk_ends(png)[1]);
    const foreign_case cases[] = {
        {"text", "hello, world\n", "it is in no format known here"},
        {"a PNG cut in its header", png.substr(0, 20), "it ends inside its PNG header"},
        {"a TIFF image, whose size is not read", std::string("II*\0\x08\0\0\0", 8), "it is a TIFF image, which is not decoded here"},
        {"a bitmap", std::string("\xF1\x00\x40\xBB\0\0\0\1\0\0\0\1\0\1\x80", 15),
         "it is a CMU window manager bitmap, which is not decoded here"},
        {"a PNG whose data is garbage", header_only + std::string(40, 'x'), "it is cut short or damaged: "},
        {"a JPEG of its frame header alone", std::string("\xFF\xD8\xFF\xC0\0\x0B\x08\0\x02\0\x02\x01\x01\x11\0", 15),
         "GdkPixbuf cannot read this JPEG image: "},
        {"an ICO whose PNG entry is cut", icon({{header_only, 5, 5}}), "it is cut short or damaged: "},
        {"an SVG that is not XML", "<svg <<<", "GdkPixbuf cannot read this SVG image: "},
    };
    // An icon read with a header that is not its own, whose entry would be past its end.
    std::string small_icon = icon({{png_rgba(pattern(2, 2, 1)), 2, 2}});
    EXPECT_EQ(decode_with(small_icon, header_of(icon({{png, 5, 5}})), 0).problem, "its header is not these bytes' own");
    for (const foreign_case& test : cases) {
        decoding result = decode(test.bytes);
        EXPECT_EQ(result.problem.substr(0, test.problem.size()), test.problem) << test.what << ": " << result.problem;
        // One line, as a message's phrase: no line end inside it, no blank after it.
        EXPECT_EQ(result.problem.find('\n'), std::string::npos) << test.what << ": " << result.problem;
        EXPECT_NE(result.problem.back(), ' ') << test.what << ": " << result.problem;
        EXPECT_EQ(result.image.rgba.size(), 0u) << test.what;
    }
}

TEST(Decode, ImagesDecodedOnSeveralThreadsAtOnce) {
    rgba_image picture = pattern(9, 7, 6);
    indexed_image frame = indexed(5, 5, gif_colours(-1));
    std::vector<std::string> files = {png_rgba(picture), gif(frame, {5, 5, 0, 0, -1}), icon({{icon_dib(picture), 9, 7}}), svg(40, 20)};
    std::vector<rgba_image> expected = {picture, rgba_of(frame), picture, half_red(48, 24)};
    std::vector<std::string> differences(8);
    std::vector<std::thread> threads;
    for (size_t thread = 0; thread < differences.size(); ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 20 && differences[thread].empty(); ++round) {
                size_t which = (thread + static_cast<size_t>(round)) % files.size();
                decoding result = decode(files[which]);
                differences[thread] = result.problem + difference(result.image, expected[which]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& found : differences) EXPECT_EQ(found, "");
}

// Run by CTest with GdkPixbuf given no loader modules at all (PNG and JPEG
// are built in): the formats whose loaders are missing are named by the
// package that brings them.
TEST(DecodeWithoutLoaders, FormatsNameTheirPackages) {
    if (getenv("PBM2WM_NO_PIXBUF_LOADERS") == nullptr) GTEST_SKIP() << "run by CTest with no GdkPixbuf loaders";
    // A lossless WebP's header: its size, and nothing a decoder could read.
    std::string webp = std::string("RIFF\x16\0\0\0WEBPVP8L\x0A\0\0\0\x2F\x01\x40\0\x10", 25) + std::string(5, '\0');
    EXPECT_EQ(decode(svg(40, 20)).problem, "SVG images need the package librsvg2-common");
    EXPECT_EQ(decode(webp).problem, "WebP images need the package webp-pixbuf-loader");
    EXPECT_EQ(decode(gif(indexed(2, 2, gif_colours(-1)), {2, 2, 0, 0, -1})).problem, "GIF images need the package libgdk-pixbuf-2.0-0");
    EXPECT_EQ(decode(png_rgba(pattern(2, 2, 7))).problem, "");
}

}  // namespace
