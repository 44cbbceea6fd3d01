// The formats table by its two calls: what a prefix is named, and whether
// a byte more could change that. The command-line tables hold the names
// each program gives; these hold what the programs cannot show: no byte
// past the size given is read, and an answer given when reading stopped
// is the answer the whole input gives.
#include "ravlin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string description_of(const std::string& text, size_t size) {
    pm_format format = pm_format_of(bytes_of(text), size);
    return format.description == nullptr ? "none" : format.description;
}

TEST(PmFormats, NamingReadsNoBytePastTheSizeGiven) {
    // XBM names that bytes past the first pm_format_bytes would complete:
    // they are in the buffer, but not in the bytes given.
    const std::string name = std::string(65, 'n') + "_width";
    const std::string past[] = {
        "#define x" + name + " 8\n",   // the blank after the name is the 81st byte
        "#define xxx" + name + " 8\n", // the name's "th" are the 81st and 82nd
    };
    for (const std::string& input : past) {
        EXPECT_EQ(description_of(input, pm_format_bytes), "none") << input;
        EXPECT_FALSE(pm_format_may_follow(bytes_of(input), pm_format_bytes)) << input;
    }
    ASSERT_EQ(past[0][pm_format_bytes], ' ');
    // A character less, and the blank is the 80th: named.
    EXPECT_EQ(description_of("#define " + name + " 8\n", pm_format_bytes), "an XBM image");
}

// Inputs of every kind, each whole: for every prefix after which naming
// stops reading, the name is the one that the first pm_format_bytes of the
// whole input give. (The held-pipe rows of the command-line tables hold
// the other side: that reading stops.)
TEST(PmFormats, AnAnswerGivenWhenReadingStopsIsFinal) {
    const std::vector<std::string> inputs = {
        std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
        "GIF89a\x01",
        "GIF8",
        std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18),
        std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x29\0\0\0", 18),
        std::string("BM\x46\0\0\0\0\0\0\x01\x36\0\0\0\x28\0\0\0", 18),
        "RIFF\x24\x01\x01\x01WEBPVP8 ",
        "RIFF\x24\x01\x01\x01WAVEfmt ",
        "#define icon_width 8\n",
        "#define  icon_width\t8\n",
        "#define icon_width\n8\n",
        "#define A\nB_width 8\n",
        "#defineicon_width 8\n",
        "#define " + std::string(70, 'n') + "_width 8\n",
        std::string("P\0\n", 3),
        "P1 1 1\n1",
        "P5\n",
        "\xEF\xBB\xBFP4\n",
        "%!PS-Adobe-3.0\n",
        "%PDF-1.4\n",
        std::string("\xF1\0\x40\xBB\0\0\0\x01", 8),
        "<svg width=\"16\">",
        "<svgz>",
        "\xEF\xBB\xBF<!-- a -->\n<!DOCTYPE svg>",
        "<!DOCTYPE html>",
        "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"a.css\"?>\n<svg/>",
        "<?xml version=\"1.0\"?>\n<data/>",
        "<?xml-stylesheet href=\"a.css\"?>\n<svg/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!-- Created with Inkscape (http://www.inkscape.org/) -->\n<svg>",
        std::string("\x1F\x8B\x08\0", 4),
        std::string("\x1F\x8B\0", 3),
        std::string("\0\0\x01\0\x01\0\x10\x10\0\0", 10),
        std::string("\0\0\x02\0\x01\0\x10\x10\0\xFF", 10),
        std::string("\0\0\x01\0\0\0\x10\x10\0\0", 10),
        "/* XPM */\n",
    };
    for (const std::string& input : inputs) {
        size_t whole = input.size() < pm_format_bytes ? input.size() : pm_format_bytes;
        std::string answer = description_of(input, whole);
        for (size_t size = 0; size < whole; ++size) {
            if (pm_format_may_follow(bytes_of(input), size)) continue;
            EXPECT_EQ(description_of(input, size), answer) << "the first " << size << " bytes of " << testing::PrintToString(input);
        }
    }
}

}  // namespace
