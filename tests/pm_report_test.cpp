// The library's command line: long options by their whole name or any
// beginning that no other option has, after one dash or two.
#include "ravlin.h"
#include "test_support.h"

#include <gtest/gtest.h>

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
}

}  // namespace
