// Failures a test plans for one stream, for C libraries that make no
// streams of a test's own (glibc's fopencookie does): the library's own
// calls on that stream fail where the test chose, as a failing device's
// would, and what the library does next is the test's to check. Nothing
// but a test sets one; every other stream goes straight to the C library.
#pragma once

#include <cstddef>
#include <cstdio>

struct pm_planned_read_failure {
    bool read_fails;        // false: every read succeeds (the close may still fail)
    size_t bytes_first;     // the bytes that arrive before the read that fails
    int reason;             // errno the failed read leaves; 0 leaves it as it was, as some C libraries do
    bool close_fails;
    int close_reason;       // the same for the close
    // Where given, counts the reads asked of the stream after its failure,
    // which go on where it stopped (the caller's, since the library closes
    // the stream).
    int* reads_after_failure;
};
// The stream must be open for reading alone: the failed read sets its
// error flag by the one means every C library offers, a write refused.
// The plan is forgotten with the stream's record, when the library closes
// the stream.
void pm_plan_read_failure(FILE* stream, const pm_planned_read_failure& plan);

// The next bytes_first bytes of big-endian integers (a header's) that this
// thread writes to stream go through; the one after them fails with errno
// reason, once. A null stream cancels the plan.
void pm_plan_write_failure(FILE* stream, int bytes_first, int reason);
