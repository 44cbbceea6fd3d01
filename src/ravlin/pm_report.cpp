// The reports that end a run, and what they show: the program's name,
// names from outside on one line, and the refusal of a terminal.
#include "pm_files.h"
#include "pm_record.h"
#include "pm_setup.h"
#include "ravlin.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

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
// Set once, before any thread that converts starts.
pm_error_handler error_handler = nullptr;
// The conversion running on this thread finishes its own output.
thread_local void (*failure_action)() = nullptr;
int operands_given = 0;
char* const* operand_words = nullptr;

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
    pm_printable(std::string(base, length).c_str(), program_name, sizeof program_name);
}

const pm_program& pm_this_program() { return this_program; }

void pm_count_operands(int operands, char* const* words) {
    operands_given = operands;
    operand_words = words;
}

void pm_set_program(const pm_program& program) { this_program = program; }

namespace {

// A character of a name as a message shows it: a valid UTF-8 sequence or a
// byte alone, and its shown form.
struct shown_character {
    size_t bytes;
    char shown[9];
    size_t length;
};

size_t continuation_bytes(unsigned char lead) {
    if (lead >= 0xC0 && lead < 0xE0) return 1;
    if (lead >= 0xE0 && lead < 0xF0) return 2;
    if (lead >= 0xF0 && lead < 0xF8) return 3;
    return 0;
}

// The bytes of the valid UTF-8 sequence at c, or 0 where none starts there:
// a lead byte and every continuation byte it announces, in the shortest
// form, no surrogate, nothing past U+10FFFF. (A terminal shows any other
// byte as U+FFFD, and a name holding that character would look the same.)
size_t valid_sequence(const unsigned char* c) {
    if (*c < 0x80) return 1;
    size_t follow = continuation_bytes(*c);
    if (follow == 0) return 0;
    uint32_t code = *c & (0x3Fu >> follow);
    for (size_t i = 1; i <= follow; ++i) {
        if ((c[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (c[i] & 0x3Fu);
    }
    static const uint32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (code < shortest[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return follow + 1;
}

// A backslash is escaped where it is no path separator.
#if defined(_WIN32)
constexpr bool escapes_backslash = false;
#else
constexpr bool escapes_backslash = true;
#endif

shown_character next_character(const unsigned char* c) {
    size_t valid = valid_sequence(c);
    shown_character each{valid == 0 ? 1 : valid, {}, 0};
    if (valid == 0) {
        snprintf(each.shown, sizeof each.shown, "\\x%02X", *c);
    } else if (*c == '\n') {
        memcpy(each.shown, "\\n", 3);
    } else if (*c == '\t') {
        memcpy(each.shown, "\\t", 3);
    } else if (*c < 0x20 || *c == 0x7F) {
        snprintf(each.shown, sizeof each.shown, "\\x%02X", *c);
    } else if (*c == '\\' && escapes_backslash) {
        // Else "a\\nb" and a name holding a line end would look the same.
        memcpy(each.shown, "\\\\", 3);
    } else if (each.bytes == 2 && *c == 0xC2 && c[1] <= 0x9F) {
        // U+0080 to U+009F: C1 controls, which some terminals obey.
        snprintf(each.shown, sizeof each.shown, "\\xC2\\x%02X", c[1]);
    } else {
        memcpy(each.shown, c, each.bytes);
        each.shown[each.bytes] = '\0';
    }
    each.length = strlen(each.shown);
    return each;
}

}  // namespace

void pm_printable(const char* text, char* out, size_t size) {
    const auto* start = reinterpret_cast<const unsigned char*>(text);
    // Most names are printable ASCII that fits: copied as they are, since
    // every run shows its program's name and its file's.
    size_t plain = 0;
    while (start[plain] >= 0x20 && start[plain] < 0x7F && !(start[plain] == '\\' && escapes_backslash)) ++plain;
    if (start[plain] == '\0' && plain < size) {
        memcpy(out, text, plain + 1);
        return;
    }
    size_t total = 0;
    for (const unsigned char* c = start; *c != '\0';) {
        shown_character each = next_character(c);
        total += each.length;
        c += each.bytes;
    }
    // Whole where it fits; else its beginning and its end, each of whole
    // characters, around "...".
    const char* gap = "...";
    bool whole = total < size;
    size_t room = whole ? total : size > 4 ? size - 4 : 0;  // and the gap, and the end
    size_t head_room = whole ? total : room / 2;
    size_t tail_room = room - head_room;
    size_t used = 0;
    size_t shown_before = 0;
    bool in_tail = false;
    for (const unsigned char* c = start; *c != '\0';) {
        shown_character each = next_character(c);
        if (!in_tail && !whole && total - shown_before <= tail_room) {
            in_tail = true;
            memcpy(out + used, gap, 3);
            used += 3;
        }
        if (in_tail || shown_before + each.length <= head_room) {
            memcpy(out + used, each.shown, each.length);
            used += each.length;
        }
        shown_before += each.length;
        c += each.bytes;
    }
    // A last character longer than the end's room leaves the end empty.
    if (!whole && !in_tail && size > 3) {
        memcpy(out + used, gap, 3);
        used += 3;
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
    // As long as it is: names in it are shortened already (pm_printable),
    // and its reason must come whole, at its end.
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    vsnprintf(&message[0], message.size() + 1, format, again);
    va_end(again);
    // Taken before it runs, so that a failure inside it cannot come back here.
    if (failure_action != nullptr) {
        void (*action)() = failure_action;
        failure_action = nullptr;
        action();
    }
    // The run ends here: what it read is closed and forgotten, also when a
    // test's handler keeps the process alive.
    pm_forget_streams();
    if (error_handler != nullptr) error_handler(message.c_str());
    fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    exit(EXIT_FAILURE);
}

namespace {

// A name with blanks typed without quotes arrives as several operands:
// where they, joined by single blanks, name a file, the hint says so.
std::string quoting_hint() {
    if (operand_words == nullptr || operands_given < 2) return "";
    std::string joined = operand_words[0];
    for (int i = 1; i < operands_given; ++i) joined += std::string(" ") + operand_words[i];
    bool directory = false;
    if (!pm_file_exists(joined.c_str(), &directory)) return "";
    char shown[pm_shown_size];
    pm_printable(joined.c_str(), shown, sizeof shown);
    return std::string(" (a file named \"") + shown + "\" exists: put its name in quotes)";
}

}  // namespace

void pm_usage(const char* arguments) {
    // The library took the operands apart in pbm_init: when there are more
    // than the usage line has places for, it says so first.
    int places = operand_places(arguments);
    if (operands_given > places) {
        fprintf(stderr, "%s: too many arguments (%d)%s; usage: %s %s; it converts one file a run (to convert many, "
                PM_SEE_DOCS("Converting many files") ")\n",
                program_name, operands_given, quoting_hint().c_str(), program_name, arguments);
    } else {
        fprintf(stderr, "usage: %s %s\n", program_name, arguments);
    }
    exit(EXIT_FAILURE);
}
