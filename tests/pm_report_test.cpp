// The library's command line: long options by their whole name or any
// beginning that no other option has, after one dash or two.
#include "pm_setup.h"
#include "ravlin.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace test_support;

namespace {

TEST(PmOptions, ALongOptionIsNamedByAnyBeginningThatFitsItAlone) {
    const char* const names[] = {"help", "version", "plain", "plane", "plainer", "width"};
    const int count = 6;
    struct example {
        const char* word;
        int option;  // -1 for none; -2 for ambiguous, with this message
        const char* message;
    };
    const example examples[] = {
        {"--plain", 2, ""},  // whole, though "plainer" begins with it
        {"-plain", 2, ""},
        {"-plai", -2, "ambiguous option '-plai' (could be --plain or --plainer)"},
        {"--plan", 3, ""},
        {"-plaine", 4, ""},
        {"-w", 5, ""},
        {"--v", 1, ""},
        {"-vers", 1, ""},
        {"-he", 0, ""},
        {"-p", -2, "ambiguous option '-p' (could be --plain, --plane or --plainer)"},
        {"--pla", -2, "ambiguous option '--pla' (could be --plain, --plane or --plainer)"},
        {"-x", -1, ""},
        {"-plainest", -1, ""},
        {"--", -1, ""},
        {"-", -1, ""},
        {"plain", -1, ""},
        {"xplain", -1, ""},  // no dash: a word, not an option, whatever follows
        {"---plain", -1, ""},
    };
    for (const auto& each : examples) {
        int got = -3;
        std::string message = failure_of([&] { got = pm_match_long_option(each.word, names, count); });
        if (each.option == -2) {
            EXPECT_EQ(message.rfind(each.message, 0), 0u) << each.word << ": " << message;
        } else {
            EXPECT_EQ(message, "") << each.word;
            EXPECT_EQ(got, each.option) << each.word;
        }
    }
    // Every candidate is named, the last name of the list too.
    const char* const ending[] = {"help", "version", "plain", "plane"};
    EXPECT_EQ(failure_of([&] { pm_match_long_option("-pla", ending, 4); }).rfind(
                  "ambiguous option '-pla' (could be --plain or --plane)", 0),
              0u);
}

// Every candidate of an ambiguous beginning is named, however long the
// names are.
TEST(PmOptions, EveryAmbiguousCandidateIsNamedHoweverLong) {
    std::vector<std::string> long_names;
    for (int i = 0; i < 16; ++i) long_names.push_back(std::string(60, 'n') + "-" + std::to_string(i));
    const char* names[16];
    for (int i = 0; i < 16; ++i) names[i] = long_names[static_cast<size_t>(i)].c_str();
    std::string message = failure_of([&] { pm_match_long_option("-n", names, 16); });
    std::string expected = "ambiguous option '-n' (could be --" + long_names[0];
    for (int i = 1; i < 15; ++i) expected += ", --" + long_names[static_cast<size_t>(i)];
    expected += " or --" + long_names[15] + "); usage: ";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

// The program's name is argv[0]'s last part, without .exe or .EXE; where
// that leaves nothing, the name it had stays.
TEST(PmReport, TheProgramIsNamedByItsFileName) {
    struct example {
        const char* argv0;
        const char* name;
    };
    const example examples[] = {
        {"/usr/bin/pbm2wm", "pbm2wm"}, {"bin/wm2pbm.exe", "wm2pbm"}, {"WM2PBM.EXE", "WM2PBM"},
        {"dir/.exe", "WM2PBM"},        {"bin/", "WM2PBM"},           {"", "WM2PBM"},
        {"prog.exe.old", "prog.exe.old"}, {"new\nline", "new\\nline"},
    };
    for (const auto& each : examples) {
        pm_name_program(each.argv0);
        EXPECT_STREQ(pm_program_name(), each.name) << each.argv0;
    }
}

#if GTEST_HAS_DEATH_TEST
// Usage fails with status 1: "too many arguments" only where the operands
// are more than the usage line's places.
TEST(PmReportDeathTest, UsageSaysTooManyOnlyForMoreOperandsThanPlaces) {
    char one[] = "one";
    char two[] = "two";
    char* words[] = {one, two, nullptr};
    pm_name_program("prog");
    EXPECT_EXIT(
        {
            pm_count_operands(1, words);
            pm_usage("[file]");
        },
        testing::ExitedWithCode(1), "^usage: prog \\[file\\]");
    EXPECT_EXIT(
        {
            pm_count_operands(2, words);
            pm_usage("[--plain] [file]");
        },
        testing::ExitedWithCode(1), "^prog: too many arguments \\(2\\); usage: prog ");
}
#endif

// A program's options all count: more than the library's table holds is a
// failure, not a silent loss of the last ones.
TEST(PmOptions, AProgramWithMoreOptionsThanTheTableHoldsFails) {
    install_throwing_error_handler();
    static bool seen[15];
    static const char* const names[15] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8",
                                          "a9", "a10", "a11", "a12", "a13", "a14", "last"};
    pm_option options[16];
    for (int i = 0; i < 15; ++i) options[i] = {names[i], &seen[i]};
    options[15] = {nullptr, nullptr};
    fflush(stdout);
    for (int count : {14, 15}) {
        options[count] = {nullptr, nullptr};
        pm_set_program({"[file]", "", "1", "an image", options, "prog file"});
        char program[] = "prog";
        char word[] = "--a14";
        char* argv[] = {program, word, nullptr};
        int argc = 2;
        std::string message = failure_of([&] { pbm_init(&argc, argv); });
        if (count == 14) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(seen[13]);
        } else {
            EXPECT_EQ(message, "the program has more options than the library takes (14)");
        }
        if (count == 14) options[14] = {names[14], &seen[14]};
    }
}

// Binary output is refused on a terminal alone: a pipe, a file and the null
// device are no terminal (on Windows, _isatty says yes to NUL); a pty is.
TEST(PmTerminal, OnlyATerminalIsOne) {
    int ends[2];
#if defined(_WIN32)
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
    FILE* pipe_end = _fdopen(ends[1], "wb");
    FILE* null_device = fopen("NUL", "wb");
#else
    ASSERT_EQ(pipe(ends), 0);
    FILE* pipe_end = fdopen(ends[1], "wb");
    FILE* null_device = fopen("/dev/null", "wb");
#endif
    FILE* file = tmpfile();
    ASSERT_NE(pipe_end, nullptr);
    ASSERT_NE(null_device, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(pm_is_terminal(pipe_end));
    EXPECT_FALSE(pm_is_terminal(null_device));
    EXPECT_FALSE(pm_is_terminal(file));
    EXPECT_EQ(failure_of([&] { pm_refuse_terminal(null_device, "why"); }), "");
    fclose(pipe_end);
    fclose(null_device);
    fclose(file);
#if defined(_WIN32)
    _close(ends[0]);
#else
    close(ends[0]);
    int primary = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(primary, 0);
    ASSERT_EQ(grantpt(primary), 0);
    ASSERT_EQ(unlockpt(primary), 0);
    FILE* terminal = fopen(ptsname(primary), "wb");
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(pm_is_terminal(terminal));
    EXPECT_EQ(failure_of([&] { pm_refuse_terminal(terminal, "why"); }), "standard output is a terminal; why");
    fclose(terminal);
    close(primary);
#endif
}

// Names from outside are shown on one line and unambiguous, whatever they
// hold: no two names look alike, and no byte reaches the terminal as a
// control.
TEST(PmPrintable, ControlCharactersAreEscapedTheRestKept) {
    char shown[pm_shown_size];
#if defined(_WIN32)
    const std::string backslash = "\\";  // the folders' separator, as it is
#else
    const std::string backslash = "\\\\";
#endif
    struct example {
        const char* name;
        std::string shown;
    };
    const example examples[] = {
        {"a\nb\tc\rd\x1F\x7F\xC3\xA9 e", "a\\nb\\tc\\x0Dd\\x1F\\x7F\xC3\xA9 e"},
        {"a\x7F", "a\\x7F"},  // alone among printable ASCII (the fast path's)
        {"a\\nb", "a" + backslash + "nb"},  // not the same as a line end
        {"a\\x0A", "a" + backslash + "x0A"},
        // C1 controls (NEL, CSI), and the characters around them kept.
        {"\xC2\x85\xC2\x9B[2J\xC2\x80\xC2\x9F\xC2\xA0\xC2\x7F", "\\xC2\\x85\\xC2\\x9B[2J\\xC2\\x80\\xC2\\x9F\xC2\xA0\\xC2\\x7F"},
        // Bytes of no valid UTF-8 sequence, each shown by its value, so that
        // no two names look alike: not U+FFFD, which a terminal would show
        // in their place, nor a C1 control (0x9B is CSI on 8-bit terminals).
        {"\x85\xC2", "\\x85\\xC2"},
        {"a\x80", "a\\x80"},
        {"a\x81", "a\\x81"},
        {"a\xC2", "a\\xC2"},
        {"a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},      // U+FFFD itself
        {"\x9B[2J", "\\x9B[2J"},
        {"\xE2\x82", "\\xE2\\x82"},              // a sequence cut short
        {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},  // overlong forms of "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},      // a surrogate
        {"\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", "\\xF4\\x90\\x80\\x80\xF4\x8F\xBF\xBF"},  // past U+10FFFF, then the last
        {"\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
    };
    for (const auto& each : examples) {
        pm_printable(each.name, shown, sizeof shown);
        EXPECT_EQ(shown, each.shown) << each.name;
    }
}

TEST(PmPrintable, ALongNameIsShortenedInItsMiddleBetweenWholeCharacters) {
    char shown[pm_shown_size];
    // Just fits, and one more: 508 characters kept, 254 at each end.
    std::string fits(pm_shown_size - 1, 'a');
    pm_printable(fits.c_str(), shown, sizeof shown);
    EXPECT_EQ(shown, fits);
    // A character more leaves no room for its terminating zero: shortened,
    // and nothing written past the room given.
    char guarded[pm_shown_size + 1];
    guarded[pm_shown_size] = '#';
    std::string just_over(pm_shown_size, 'c');
    pm_printable(just_over.c_str(), guarded, pm_shown_size);
    EXPECT_EQ(guarded[pm_shown_size], '#');
    guarded[pm_shown_size] = '\0';
    EXPECT_EQ(guarded, std::string(254, 'c') + "..." + std::string(254, 'c'));
    std::string longer = "<" + std::string(pm_shown_size, 'b') + ">";
    pm_printable(longer.c_str(), shown, sizeof shown);
    EXPECT_EQ(shown, "<" + std::string(253, 'b') + "..." + std::string(253, 'b') + ">");
    // Around the middle, escapes and UTF-8 sequences are kept whole or left
    // out whole, at every alignment: the shown beginning and end are the
    // whole name's shown form, cut where one character's form ends.
    struct unit {
        const char* bytes;
        const char* shown;
    };
    const unit units[] = {{"\x01", "\\x01"}, {"\xC3\xA9", "\xC3\xA9"}, {"\xE2\x82\xAC", "\xE2\x82\xAC"},
                          {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, {"\xC2\x85", "\\xC2\\x85"}, {"\n", "\\n"}};
    for (size_t offset = 0; offset < 8; ++offset) {
        std::string name(offset, 'x');
        std::string whole(offset, 'x');
        std::vector<size_t> boundaries;
        for (size_t i = 0; i <= offset; ++i) boundaries.push_back(i);
        for (size_t i = 0; name.size() < 3 * pm_shown_size; ++i) {
            name += units[i % 6].bytes;
            whole += units[i % 6].shown;
            boundaries.push_back(whole.size());
        }
        pm_printable(name.c_str(), shown, sizeof shown);
        std::string got = shown;
        size_t gap = got.find("...");
        ASSERT_NE(gap, std::string::npos) << offset;
        std::string head = got.substr(0, gap);
        std::string tail = got.substr(gap + 3);
        EXPECT_LE(got.size(), pm_shown_size - 1);
        EXPECT_GE(got.size(), pm_shown_size - 1 - 2 * 8) << offset;  // at most a character's form short at each end
        EXPECT_EQ(whole.compare(0, head.size(), head), 0) << offset;
        EXPECT_EQ(whole.compare(whole.size() - tail.size(), tail.size(), tail), 0) << offset;
        auto is_boundary = [&](size_t at) { return std::find(boundaries.begin(), boundaries.end(), at) != boundaries.end(); };
        EXPECT_TRUE(is_boundary(head.size())) << offset << ": " << head;
        EXPECT_TRUE(is_boundary(whole.size() - tail.size())) << offset << ": " << tail;
    }
    // A last character longer than the end's room: the gap still shows.
    std::string ending = std::string(600, 'a') + "\x01";
    pm_printable(ending.c_str(), shown, 10);
    EXPECT_STREQ(shown, "aaa...");
}

}  // namespace
