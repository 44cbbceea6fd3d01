// Command-line set-up and the reports that end a run.
#include "pm_record.h"
#include "ravlin.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(__MINGW32__)
// Every program expands wildcards in its arguments before they are counted,
// as a shell would; the Windows command line leaves that to the program,
// and the runtime's start-up does it when this is set.
int _dowildcard = -1;
#endif

namespace {

char program_name[256] = "program";
pm_program described{"", "", "", "an image", nullptr, ""};
pm_error_handler error_handler = nullptr;
void (*failure_action)() = nullptr;
int operands_given = 0;  // by pbm_init, for pm_usage

// Standard input and output get 4 KiB buffers of their own, whatever the
// system's default for a pipe or a terminal: the programs read and write in
// batches (pm_batch_size), and stdio passes the whole buffers of a batch
// straight to the system, copying only what is left over through its own
// buffer; the header and messages go through it a byte at a time.
constexpr size_t stream_buffer_size = 1 << 12;
char stdin_buffer[stream_buffer_size];
char stdout_buffer[stream_buffer_size];

void remember_program_name(const char* argv0) {
    if (argv0 == nullptr || *argv0 == '\0') return;
    const char* base = argv0;
    for (const char* p = argv0; *p != '\0'; ++p) {
#if defined(_WIN32)
        if (*p == '\\') base = p + 1;
#endif
        if (*p == '/') base = p + 1;
    }
    size_t length = strlen(base);
    if (length >= 4 && (strcmp(base + length - 4, ".exe") == 0 ||
                        strcmp(base + length - 4, ".EXE") == 0)) {
        length -= 4;
    }
    if (length == 0) return;
    if (length >= sizeof program_name) length = sizeof program_name - 1;
    memcpy(program_name, base, length);
    program_name[length] = '\0';
}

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
    pm_flush_output(stdout);
    exit(EXIT_SUCCESS);
}

[[noreturn]] void print_help() {
    // The options that every program has, and how every run ends, are the
    // library's to describe.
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
           program_name, described.arguments, described.description, described.example
#if !defined(_WIN32)
           , program_name
#endif
    );
    exit_after_answer();
}

[[noreturn]] void print_version() {
    printf("%s %s\n", program_name, described.version);
    exit_after_answer();
}

// How many operands a usage line has places for: its words, but options
// ("[--plain]").
int operand_places(const char* arguments) {
    int places = 0;
    for (const char* word = arguments; *word != '\0';) {
        while (*word == ' ') ++word;
        if (*word == '\0') break;
        if (strncmp(word, "[-", 2) != 0 && *word != '-') ++places;
        while (*word != ' ' && *word != '\0') ++word;
    }
    return places;
}

// An unknown option that is likely a file's name: one that exists, or that
// has a dot, as "-odd.pbm" has.
bool looks_like_a_file(const char* word) {
    struct stat status;
    return strchr(word, '.') != nullptr || stat(word, &status) == 0;
}

// The long options: the library's own, then the program's.
constexpr int most_options = 16;
constexpr int help_option = 0;
constexpr int version_option = 1;
int long_option_names(const char* names[most_options]) {
    int count = 0;
    names[count++] = "help";
    names[count++] = "version";
    for (const pm_option* option = described.options; option != nullptr && option->name != nullptr; ++option) {
        if (count < most_options) names[count++] = option->name;
    }
    return count;
}

// Marks the program's option that the index names.
void take_program_option(int index) { *described.options[index - version_option - 1].seen = true; }

}  // namespace

void pm_set_program(const pm_program& program) { described = program; }

void pm_printable(const char* text, char* out, size_t size) {
    size_t used = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != '\0'; ++c) {
        char escaped[5] = {static_cast<char>(*c), '\0'};
        if (*c == '\n') {
            memcpy(escaped, "\\n", 3);
        } else if (*c == '\t') {
            memcpy(escaped, "\\t", 3);
        } else if (*c < 0x20 || *c == 0x7F) {
            snprintf(escaped, sizeof escaped, "\\x%02X", *c);
        }
        size_t length = strlen(escaped);
        if (used + length >= size) break;
        memcpy(out + used, escaped, length);
        used += length;
    }
    out[used] = '\0';
}

bool pm_is_terminal(FILE* stream) {
#if defined(_WIN32)
    // _isatty says yes to NUL too, which is no terminal: only a console
    // has a console mode.
    DWORD mode;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void pm_refuse_terminal(FILE* stream, const char* why) {
    if (pm_is_terminal(stream)) pm_error("standard output is a terminal; %s", why);
}

const char* pm_program_input() { return described.input; }

void pm_set_failure_action(void (*action)()) { failure_action = action; }

pm_error_handler pm_set_error_handler(pm_error_handler handler) {
    pm_error_handler previous = error_handler;
    error_handler = handler;
    return previous;
}

void pm_error(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // Taken before it runs, so that a failure inside it cannot come back here.
    if (failure_action != nullptr) {
        void (*action)() = failure_action;
        failure_action = nullptr;
        action();
    }
    // The run ends here: what it read is closed and forgotten, also when a
    // test's handler keeps the process alive.
    pm_forget_streams();
    if (error_handler != nullptr) error_handler(message);
    fprintf(stderr, "%s: %s\n", program_name, message);
    exit(EXIT_FAILURE);
}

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
    // "could be --a or --b", "could be --a, --b or --c"
    char candidates[512] = "";
    size_t used = 0;
    for (int i = 0, listed = 0; i < count && used < sizeof candidates - 1; ++i) {
        if (strncmp(rest, names[i], length) != 0) continue;
        ++listed;
        const char* joint = listed == 1 ? "" : listed == fitting ? " or " : ", ";
        int written = snprintf(candidates + used, sizeof candidates - used, "%s--%s", joint, names[i]);
        if (written < 0) break;
        used += static_cast<size_t>(written);
    }
    pm_error("ambiguous option '%s' (could be %s); usage: %s %s", word, candidates, program_name, described.arguments);
}

void pm_usage(const char* arguments) {
    // The library took the operands apart in pbm_init: when there are more
    // than the usage line has places for, it says so first.
    int places = operand_places(arguments);
    if (operands_given > places) {
        fprintf(stderr, "%s: too many arguments (%d); usage: %s %s; it converts one file a run (to convert many, "
                PM_SEE_DOCS("Converting many files") ")\n",
                program_name, operands_given, program_name, arguments);
    } else {
        fprintf(stderr, "usage: %s %s\n", program_name, arguments);
    }
    exit(EXIT_FAILURE);
}

void pbm_init(int* argc, char** argv) {
    remember_program_name(*argc > 0 ? argv[0] : nullptr);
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
            char shown[256];
            pm_printable(word, shown, sizeof shown);
            if (looks_like_a_file(word)) {
                pm_error("unknown option '%s'; usage: %s %s (a file whose name starts with \"-\": %s -- %s, or %s ./%s); "
                         "%s --help lists the options",
                         shown, program_name, described.arguments, program_name, shown, program_name, shown, program_name);
            }
            pm_error("unknown option '%s'; usage: %s %s; %s --help lists the options", shown, program_name,
                     described.arguments, program_name);
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    operands_given = kept > 0 ? kept - 1 : 0;
}
