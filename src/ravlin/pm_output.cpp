// Output: write errors, the final flush and close, and the big-endian integer
// writers (their readers are with the other reads, in pm_stream.cpp), with
// the write failures that tests plan for them.
#include "pm_planned_failure.h"
#include "pm_stdio.h"
#include "ravlin.h"

#include <cerrno>
#include <cstring>

void pm_write_error() {
    // Output that cannot be written cannot be finished either.
    pm_set_failure_action(nullptr);
    if (errno != 0) pm_error("write error: %s", strerror(errno));
    pm_error("write error");
}

void pm_flush_output(FILE* stream) {
    // A write that failed before left its reason in errno; keep it.
    if (!ferror(stream)) errno = 0;
    if (fflush(stream) != 0 || ferror(stream)) pm_write_error();
}

void pm_close_output(FILE* stream) {
    pm_flush_output(stream);
    // Some file systems (NFS, a quota) report a failed write only here.
    errno = 0;
    if (fclose(stream) != 0) pm_write_error();
}

namespace {

// A test's planned write failure (pm_plan_write_failure), the thread's own
// like the writer it serves.
struct planned_write_failure {
    FILE* stream;
    int bytes_first;
    int reason;
};
thread_local planned_write_failure planned_write = {nullptr, 0, 0};

// One byte of a big-endian integer.
int put_byte(int byte, FILE* stream) {
    if (stream == planned_write.stream && planned_write.bytes_first-- == 0) {
        planned_write.stream = nullptr;
        errno = planned_write.reason;
        return EOF;
    }
    return pm_putc_fast(byte, stream);
}

}  // namespace

void pm_plan_write_failure(FILE* stream, int bytes_first, int reason) { planned_write = {stream, bytes_first, reason}; }

int pm_writebiglong(FILE* stream, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (put_byte(static_cast<int>((bits >> shift) & 0xFF), stream) == EOF) return -1;
    }
    return 0;
}

int pm_writebigshort(FILE* stream, int16_t value) {
    uint16_t bits = static_cast<uint16_t>(value);
    if (put_byte((bits >> 8) & 0xFF, stream) == EOF) return -1;
    if (put_byte(bits & 0xFF, stream) == EOF) return -1;
    return 0;
}
