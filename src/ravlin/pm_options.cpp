// The command line: pbm_init names the program, prepares the standard
// streams, takes the options (answering --help and --version) and counts
// the operands that are left.
#include "pm_files.h"
#include "pm_setup.h"
#include "ravlin.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#if defined(__MINGW32__)
// Every program expands wildcards in its arguments before they are counted,
// as a shell would; the Windows command line leaves that to the program,
// and the runtime's start-up does it when this is set (by the files' wide
// names, for wmain).
int _dowildcard = -1;
#endif

namespace {

// Standard input and output get 4 KiB buffers of their own, whatever the
// system's default for a pipe or a terminal: the programs read and write in
// batches (pm_batch_size), and stdio passes the whole buffers of a batch
// straight to the system, copying only what is left over through its own
// buffer; the header and messages go through it a byte at a time.
constexpr size_t stream_buffer_size = 1 << 12;
char stdin_buffer[stream_buffer_size];
char stdout_buffer[stream_buffer_size];

void prepare_standard_streams() {
#if defined(_WIN32)
    // Text mode would turn 0x0A into 0x0D 0x0A and stop reading at 0x1A.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    setvbuf(stdin, stdin_buffer, _IOFBF, stream_buffer_size);
    setvbuf(stdout, stdout_buffer, _IOFBF, stream_buffer_size);
}

// An answer that did not reach standard output is a failure like any other.
[[noreturn]] void exit_after_answer() {
    pm_close_output(stdout);
    exit(EXIT_SUCCESS);
}

[[noreturn]] void print_help() {
    // The options that every program has, and how every run ends, are the
    // library's to describe.
    const pm_program& program = pm_this_program();
    printf("usage: %s %s\n%s"
           "  -h, --help   show this help and exit\n"
           "  --version    show the version and exit\n"
           "               (long options may take one dash too: -help, -version;\n"
           "               any beginning of a long option that fits it alone will do)\n"
           "  --           end of options (for a file whose name starts with \"-\")\n"
           "\n"
           "Exit status: 0 after a complete conversion, 1 on any error.\n"
           "\n"
           "Example: %s\n"
#if defined(_WIN32)
           "More: README.txt, beside the program.\n",
#else
           "More: man %s\n",
#endif
           pm_program_name(), program.arguments, program.description, program.example
#if !defined(_WIN32)
           , pm_program_name()
#endif
    );
    exit_after_answer();
}

[[noreturn]] void print_version() {
    printf("%s %s\n", pm_program_name(), pm_this_program().version);
    exit_after_answer();
}

// An unknown option that is likely a file's name: one that exists, or that
// has a dot, as "-odd.pbm" has.
bool looks_like_a_file(const char* word) {
    bool directory = false;
    return strchr(word, '.') != nullptr || pm_file_exists(word, &directory);
}

// An option that names an output file, as many converters take one.
bool asks_for_an_output_file(const char* word) {
    for (const char* option : {"-o", "--output", "-output"}) {
        size_t length = strlen(option);
        if (strncmp(word, option, length) == 0 && (word[length] == '\0' || (length > 2 && word[length] == '='))) return true;
    }
    return false;
}

[[noreturn]] void report_unknown_option(const char* word) {
    const char* name = pm_program_name();
    const char* arguments = pm_this_program().arguments;
    char shown[pm_shown_size];
    pm_printable(word, shown, sizeof shown);
    if (asks_for_an_output_file(word)) {
        pm_error("unknown option '%s': the output always goes to standard output, redirected as in: %s; "
                 "%s --help lists the options",
                 shown, pm_this_program().example, name);
    }
    if (looks_like_a_file(word)) {
        pm_error("unknown option '%s'; usage: %s %s (a file whose name starts with \"-\": %s -- %s, or %s ./%s); "
                 "%s --help lists the options",
                 shown, name, arguments, name, shown, name, shown, name);
    }
    pm_error("unknown option '%s'; usage: %s %s; %s --help lists the options", shown, name, arguments, name);
}

// The long options: the library's own, then the program's, as many as the
// table holds.
constexpr int most_options = 16;
constexpr int help_option = 0;
constexpr int version_option = 1;
int long_option_names(const char* names[most_options]) {
    int count = 0;
    names[count++] = "help";
    names[count++] = "version";
    for (const pm_option* option = pm_this_program().options; option != nullptr && option->name != nullptr; ++option) {
        if (count == most_options) pm_error("the program has more options than the library takes (%d)", most_options - 2);
        names[count++] = option->name;
    }
    return count;
}

// Marks the program's option that the index names.
void take_program_option(int index) { *pm_this_program().options[index - version_option - 1].seen = true; }

}  // namespace

#if defined(_WIN32)
char** pm_utf8_arguments(int argc, wchar_t** wide) {
    auto** arguments = static_cast<char**>(calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
    if (arguments == nullptr) pm_error("out of memory (the arguments)");
    for (int i = 0; i < argc; ++i) {
        // A lone surrogate becomes U+FFFD, a name that no file has.
        int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        arguments[i] = static_cast<char*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
        if (arguments[i] == nullptr) pm_error("out of memory (the arguments)");
        arguments[i][0] = '\0';
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arguments[i], size, nullptr, nullptr);
    }
    return arguments;
}
#endif

int pm_match_long_option(const char* word, const char* const* names, int count) {
    if (word[0] != '-') return -1;
    const char* rest = word[1] == '-' ? word + 2 : word + 1;
    size_t length = strlen(rest);
    if (length == 0) return -1;
    int found = -1;
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
        if (strcmp(rest, names[i]) == 0) return i;
        if (strncmp(rest, names[i], length) == 0) {
            if (fitting++ == 0) found = i;
        }
    }
    if (fitting <= 1) return found;
    // "could be --a or --b", "could be --a, --b or --c": every one, however
    // long the program's names.
    std::string candidates;
    for (int i = 0, listed = 0; i < count; ++i) {
        if (strncmp(rest, names[i], length) != 0) continue;
        ++listed;
        candidates += listed == 1 ? "" : listed == fitting ? " or " : ", ";
        candidates += std::string("--") + names[i];
    }
    char shown[pm_shown_size];
    pm_printable(word, shown, sizeof shown);
    pm_error("ambiguous option '%s' (could be %s); usage: %s %s", shown, candidates.c_str(), pm_program_name(),
             pm_this_program().arguments);
}

void pbm_init(int* argc, char** argv) {
    pm_name_program(*argc > 0 ? argv[0] : nullptr);
    prepare_standard_streams();

    int kept = *argc > 0 ? 1 : 0;
    bool options_ended = false;
    for (int i = kept; i < *argc; ++i) {
        const char* word = argv[i];
        bool is_option = !options_ended && word[0] == '-' && word[1] != '\0';
        if (!is_option) {
            argv[kept++] = argv[i];
            continue;
        }
        if (strcmp(word, "--") == 0) {
            options_ended = true;
            continue;
        }
        const char* names[most_options];
        int option = strcmp(word, "-h") == 0 ? help_option : pm_match_long_option(word, names, long_option_names(names));
        if (option == help_option) {
            print_help();
        } else if (option == version_option) {
            print_version();
        } else if (option > version_option) {
            take_program_option(option);
        } else {
            report_unknown_option(word);
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    pm_count_operands(kept > 0 ? kept - 1 : 0, argv + 1);
}
