// The reports that end a run, and what they show: the program's name,
// names from outside on one line, and the refusal of a terminal.
#include "pm_record.h"
#include "pm_setup.h"
#include "ravlin.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif


namespace {

char program_name[256] = "program";
pm_program this_program{"", "", "", "an image", nullptr, ""};
pm_error_handler error_handler = nullptr;
void (*failure_action)() = nullptr;
int operands_given = 0;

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

}  // namespace

const char* pm_program_name() { return program_name; }

void pm_name_program(const char* argv0) {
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

const pm_program& pm_this_program() { return this_program; }

void pm_count_operands(int operands) { operands_given = operands; }

void pm_set_program(const pm_program& program) { this_program = program; }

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

const char* pm_program_input() { return this_program.input; }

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
