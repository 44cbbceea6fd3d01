// Input streams: each stream's record (its name, its first failed read,
// where its reader is), every read through it (the big-endian integers'
// too), opening and closing, the reports of an input that ends or fails,
// and the failures that tests plan for a stream's reads and close.
#include "pm_files.h"
#include "pm_record.h"
#include "pm_stdio.h"
#include "ravlin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>
#if !defined(S_ISDIR)
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#endif
#endif

namespace {

// Every stream the library reads on this thread, most recent first: a
// program has one or two, a test a few at a time. Each thread's streams are
// its own, so that a failure on one closes none of another's.
thread_local pm_record* records = nullptr;

pm_record* find_record(FILE* stream) {
    for (pm_record* record = records; record != nullptr; record = record->next) {
        if (record->stream == stream) return record;
    }
    return nullptr;
}

void release(pm_record* record) {
    free(record->name);
    free(record->lookahead.bytes);
    free(record->planned);
    free(record);
}

// Takes the stream's record out of the list and frees it.
void forget_stream(FILE* stream) {
    for (pm_record** link = &records; *link != nullptr; link = &(*link)->next) {
        if ((*link)->stream == stream) {
            pm_record* record = *link;
            *link = record->next;
            release(record);
            return;
        }
    }
}

// A file name as messages show it (see pm_printable), kept for the
// stream's messages.
char* printable_copy_of(const char* name) {
    auto* copy = static_cast<char*>(malloc(pm_shown_size));
    if (copy == nullptr) pm_error("out of memory (a file name's record)");
    pm_printable(name, copy, pm_shown_size);
    return copy;
}

bool is_directory(FILE* stream) {
    struct stat status;
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

bool names_directory(const char* name) {
    bool directory = false;
    return pm_file_exists(name, &directory) && directory;
}

#if defined(_WIN32)
// A UTF-8 name as the wide calls take it; empty where it is no UTF-8.
std::wstring wide_name_of(const char* name) {
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}
#endif

// A directory given where the program's input belongs.
[[noreturn]] void report_directory(const char* name) { pm_error("%s: is a directory, not %s", name, pm_program_input()); }

// The reason a call that just failed gave: errno, which was cleared before
// it, since a reason left there by an earlier call, or another stream's,
// is not this failure's. Some C libraries set none.
int reason_of_failed_call() { return errno != 0 ? errno : EIO; }

// Why a stream failed: the reason of its first failed read, or EIO where
// it failed outside the library's reads (a caller's own, before it was
// handed over), or 0.
int first_read_error(FILE* stream) {
    pm_record* record = find_record(stream);
    if (record != nullptr && record->read_error != 0) return record->read_error;
    return ferror(stream) ? EIO : 0;
}

// A read of a stream whose failure a test planned: the bytes before the
// planned place come from the C library as usual; a read that asks for
// more gets the rest of them, and fails there, as a device's read would.
size_t read_as_planned(pm_record* record, void* buffer, size_t size) {
    pm_planned_reads* planned = record->planned;
    if (planned->failed) {
        // A device that failed once may go on where it stopped.
        if (planned->plan.reads_after_failure != nullptr) ++*planned->plan.reads_after_failure;
        return pm_fread_fast(buffer, 1, size, record->stream);
    }
    size_t room = size;
    if (planned->plan.read_fails) {
        // The stream's place, not a count of the bytes handed out: a byte
        // put back (ungetc) comes again from the C library's buffer, not
        // from the device.
        long place = ftell(record->stream);
        size_t before = place < 0 ? planned->plan.bytes_first : static_cast<size_t>(place);
        size_t left = planned->plan.bytes_first > before ? planned->plan.bytes_first - before : 0;
        if (left < room) room = left;
    }
    size_t got = room > 0 ? pm_fread_fast(buffer, 1, room, record->stream) : 0;
    if (got == room && room < size) {
        int reason = planned->plan.reason != 0 ? planned->plan.reason : errno;
        // A failed read leaves the stream's error flag set. A write refused
        // on a stream open for reading alone sets it on every C library,
        // once the buffer of bytes read ahead is let go (a seek to where
        // the stream is): Windows' would take the byte into that buffer.
        fseek(record->stream, 0, SEEK_CUR);
        fputc(0, record->stream);
        errno = reason;
        planned->failed = true;
    }
    return got;
}

}  // namespace

void pm_plan_read_failure(FILE* stream, const pm_planned_read_failure& plan) {
    pm_record* record = pm_record_of(stream);
    if (record->planned == nullptr) {
        record->planned = static_cast<pm_planned_reads*>(calloc(1, sizeof *record->planned));
        if (record->planned == nullptr) pm_error("out of memory (a planned failure)");
    }
    *record->planned = {plan, false};
}

namespace {

// A file opened in a binary mode ("rb", "wb"), by its wide name on Windows.
FILE* open_by_name(const char* name, const char* mode) {
#if defined(_WIN32)
    std::wstring wide = wide_name_of(name);
    if (wide.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    if (mode[0] != 'w') return _wfopen(wide.c_str(), L"rb");
    // Shared for deletion, so that a file being written can be removed (a
    // run stopped by Ctrl+C removes its unfinished files); it goes when
    // its last handle closes.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT : EIO;
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) _close(descriptor);
    return file;
#else
    return fopen(name, mode);
#endif
}

}  // namespace

FILE* pm_open_file(const char* name) { return open_by_name(name, "rb"); }

FILE* pm_create_file(const char* name) { return open_by_name(name, "wb"); }

#if defined(_WIN32)
namespace {

void (*console_stop)() = nullptr;

BOOL WINAPI on_console_event(DWORD) {
    console_stop();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace
#endif

void pm_on_console_stop(void (*stop)()) {
#if defined(_WIN32)
    console_stop = stop;
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    (void)stop;
#endif
}

bool pm_remove_file(const char* name) {
#if defined(_WIN32)
    std::wstring wide = wide_name_of(name);
    return !wide.empty() && _wremove(wide.c_str()) == 0;
#else
    return remove(name) == 0;
#endif
}

bool pm_replace_file(const char* from, const char* to) {
#if defined(_WIN32)
    std::wstring wide_from = wide_name_of(from), wide_to = wide_name_of(to);
    if (wide_from.empty() || wide_to.empty()) {
        errno = EINVAL;
        return false;
    }
    // Windows' rename refuses a name that exists.
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
            : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
            : error == ERROR_DISK_FULL ? ENOSPC
                                       : EIO;
    return false;
#else
    return rename(from, to) == 0;
#endif
}

bool pm_file_exists(const char* name, bool* directory) {
#if defined(_WIN32)
    std::wstring wide = wide_name_of(name);
    struct _stat64 status;
    if (wide.empty() || _wstat64(wide.c_str(), &status) != 0) return false;
#else
    struct stat status;
    if (stat(name, &status) != 0) return false;
#endif
    *directory = S_ISDIR(status.st_mode);
    return true;
}

pm_record* pm_record_of(FILE* stream) {
    pm_record* record = find_record(stream);
    if (record != nullptr) return record;
    record = static_cast<pm_record*>(calloc(1, sizeof *record));
    if (record == nullptr) pm_error("out of memory (a stream's record)");
    record->stream = stream;
    record->next = records;
    records = record;
    return record;
}

size_t pm_read(pm_record* record, void* buffer, size_t size) {
    if (record->read_error != 0) return 0;
    errno = 0;
    size_t got = record->planned == nullptr ? pm_fread_fast(buffer, 1, size, record->stream)
                                            : read_as_planned(record, buffer, size);
    if (got < size && ferror(record->stream)) record->read_error = reason_of_failed_call();
    return got;
}

int pm_getc(pm_record* record) {
    if (record->read_error != 0) return EOF;
    errno = 0;
    int c;
    if (record->planned == nullptr) {
        c = pm_getc_fast(record->stream);
    } else {
        unsigned char byte;
        c = read_as_planned(record, &byte, 1) == 1 ? byte : EOF;
    }
    if (c == EOF && ferror(record->stream)) record->read_error = reason_of_failed_call();
    return c;
}

void pm_forget_streams() {
    while (records != nullptr) {
        pm_record* record = records;
        records = record->next;
        if (record->stream != stdin) fclose(record->stream);
        release(record);
    }
}

const char* pm_stream_name(FILE* stream) {
    pm_record* record = find_record(stream);
    if (record != nullptr && record->name != nullptr) return record->name;
    if (stream == stdin) return "standard input";
    return "input";
}

void pm_report_early_end(FILE* stream, const char* what) {
    int reason = first_read_error(stream);
    if (reason != 0) {
        // A directory on standard input opens, and fails at its first read.
        if (is_directory(stream)) report_directory(pm_stream_name(stream));
        pm_error("%s: read error: %s", pm_stream_name(stream), strerror(reason));
    }
    pm_error("%s: %s", pm_stream_name(stream), what);
}

void pm_begin_raster(FILE* stream, int width, int rows) {
    pm_record* record = pm_record_of(stream);
    record->width = width;
    record->rows = rows;
    record->pixels = 0;
    // A new image: nothing read ahead for another belongs to it.
    record->read_ahead = false;
    record->lookahead.at = 0;
    record->lookahead.end = 0;
}

void pm_count_pixels(FILE* stream, uint64_t pixels) { pm_record_of(stream)->pixels += pixels; }

int pm_raster_row(FILE* stream, uint64_t more_pixels) {
    pm_record* record = pm_record_of(stream);
    uint64_t pixels = record->pixels + more_pixels;
    return record->width > 0 ? static_cast<int>(pixels / static_cast<uint64_t>(record->width)) + 1 : 1;
}

void pm_report_short_raster(FILE* stream) {
    char what[128];
    snprintf(what, sizeof what, "image data ends early, in row %d of %d", pm_raster_row(stream, 0),
             pm_record_of(stream)->rows);
    pm_report_early_end(stream, what);
}

FILE* pm_openr(const char* name) {
    if (strcmp(name, "-") == 0) return stdin;
    if (*name == '\0') pm_error("the file name is empty");
    FILE* stream = pm_open_file(name);
    char shown[pm_shown_size];
    pm_printable(name, shown, sizeof shown);
    // A directory opens for reading on some systems and fails only at the
    // first read, and on others fails to open as "permission denied"; say
    // what it is instead.
    if (stream == nullptr) {
        int reason = errno;
        if (names_directory(name)) report_directory(shown);
#if defined(_WIN32)
        // A wildcard that matched nothing reaches the program as it was
        // typed, and Windows calls such a name invalid: it names no file.
        if (reason == EINVAL && strpbrk(name, "*?") != nullptr) reason = ENOENT;
#endif
        pm_error("%s: %s", shown, strerror(reason));
    }
    if (is_directory(stream)) {
        fclose(stream);
        report_directory(shown);
    }
    pm_record* record = pm_record_of(stream);
    record->name = printable_copy_of(name);
    return stream;
}

FILE* pm_open_memory(const unsigned char* bytes, size_t size, const char* name) {
#if defined(_WIN32)
    // No stream over memory here: a temporary file holds the bytes.
    FILE* stream = tmpfile();
    if (stream != nullptr && (fwrite(bytes, 1, size, stream) != size || fseek(stream, 0, SEEK_SET) != 0)) {
        fclose(stream);
        stream = nullptr;
    }
#else
    FILE* stream = fmemopen(const_cast<unsigned char*>(bytes), size, "rb");
#endif
    if (stream == nullptr) pm_error("out of memory (a stream over %s)", name);
    pm_record* record = pm_record_of(stream);
    record->name = printable_copy_of(name);
    return stream;
}

void pm_close(FILE* stream) {
    // The message needs the name after the record is gone.
    char name[pm_shown_size];
    snprintf(name, sizeof name, "%s", pm_stream_name(stream));
    int reason = first_read_error(stream);
    pm_record* record = find_record(stream);
    const pm_planned_read_failure* plan = record != nullptr && record->planned != nullptr ? &record->planned->plan : nullptr;
    bool close_fails = plan != nullptr && plan->close_fails;
    int close_reason = plan != nullptr ? plan->close_reason : 0;
    forget_stream(stream);
    errno = 0;
    if (stream != stdin) {
        bool closed = fclose(stream) == 0;
        // A close that a test planned to fail closes the stream all the
        // same.
        if (close_fails) {
            closed = false;
            if (close_reason != 0) errno = close_reason;
        }
        if (!closed && reason == 0) reason = reason_of_failed_call();
    }
    if (reason != 0) pm_error("%s: read error: %s", name, strerror(reason));
}

int pm_readbiglong(FILE* stream, int32_t* value) {
    pm_record* record = pm_record_of(stream);
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        int byte = pm_getc(record);
        if (byte == EOF) return -1;
        bits = bits << 8 | static_cast<uint32_t>(byte);
    }
    *value = static_cast<int32_t>(bits);
    return 0;
}

int pm_readbigshort(FILE* stream, int16_t* value) {
    pm_record* record = pm_record_of(stream);
    int high = pm_getc(record);
    int low = high == EOF ? EOF : pm_getc(record);
    if (low == EOF) return -1;
    *value = static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
    return 0;
}
