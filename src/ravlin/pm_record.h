// What the library keeps for each stream it reads, inside the library
// (the ownership rule is in ravlin.h): its name, its first failed read,
// where its reader is in the raster, and the plain packer's look-ahead.
#pragma once

#include "pm_planned_failure.h"
#include "ravlin.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Characters the plain packer has read from the stream and not yet parsed:
// bytes[at] to bytes[end - 1]. The buffer is made at the first plain row.
struct pm_lookahead {
    unsigned char* bytes;
    size_t at;
    size_t end;
};
// Reads of pm_batch_size, and room for what a window left over.
constexpr size_t pm_lookahead_capacity = pm_batch_size + 64;

// A test's planned failure of the stream (pm_planned_failure.h), and
// whether its read has failed yet.
struct pm_planned_reads {
    pm_planned_read_failure plan;
    bool failed;
};

struct pm_record {
    FILE* stream;
    pm_record* next;
    char* name;         // as given to pm_openr; null for a stream it did not open
    int read_error;     // errno of the stream's first failed read; 0 while none
    bool held_image;    // whether an image's header was read from it before
    int width;          // the image being read, for messages: its width,
    int rows;           // its rows,
    uint64_t pixels;    // and the pixels read so far
    bool read_ahead;    // whether the packed plain reader read ahead in this image
    pm_lookahead lookahead;
    pm_planned_reads* planned;  // null but for a test's stream
};

// The stream's record, made at the first call for it.
pm_record* pm_record_of(FILE* stream);

// Every read goes through these two, which stop for good at the stream's
// first failure: its reason (the failed call's errno, or EIO where the C
// library gave none) is kept in the record, and a later call reads
// nothing. A bulk read returns how many bytes arrived; pm_getc a byte, or
// EOF at the end or after a failure.
size_t pm_read(pm_record* record, void* buffer, size_t size);
int pm_getc(pm_record* record);

// A failed run's clean-up (pm_error): closes every stream the library
// holds a record of on this thread, but standard input, and forgets them.
void pm_forget_streams();
