// Rows: buffers of a fixed size and ones that grow with their data, packed
// rows read in batches, and the packed row's layout.
#include "pm_record.h"
#include "ravlin.h"

#include <cstdlib>

unsigned char* pm_allocrow(int count, int element_size) {
    if (count < 0 || element_size <= 0) pm_error("invalid row size %d x %d", count, element_size);
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(element_size);
    if (bytes / static_cast<size_t>(element_size) != static_cast<size_t>(count)) {
        pm_error("out of memory (a row of %d x %d bytes)", count, element_size);
    }
    // malloc(0) may return null; a zero-width row is no failure.
    void* row = malloc(bytes > 0 ? bytes : 1);
    if (row == nullptr) pm_error("out of memory (a row of %d x %d bytes)", count, element_size);
    return static_cast<unsigned char*>(row);
}

void pm_freerow(unsigned char* row) { free(row); }

size_t pm_growrow(pm_growing_row* row, size_t filled, size_t size) {
    if (filled == row->capacity && row->capacity < size) {
        // Doubling, but never past size: capacity * 2 could wrap a 32-bit size_t.
        size_t grown = row->capacity < pm_batch_size ? pm_batch_size
                       : row->capacity > size / 2                ? size
                                                                 : row->capacity * 2;
        if (grown > size) grown = size;
        // The message names the row the buffer is for, not the step of its
        // growth that failed, which depends on the memory left.
        void* larger = realloc(row->bytes, grown);
        if (larger == nullptr) pm_error("out of memory (a row of %llu bytes)", static_cast<unsigned long long>(size));
        row->bytes = static_cast<unsigned char*>(larger);
        row->capacity = grown;
    }
    return (size < row->capacity ? size : row->capacity) - filled;
}

int pm_readrows_packed(FILE* stream, pm_growing_row* row, int stride, int rows) {
    if (rows <= 0) return 0;
    if (stride == 0) return rows;
    // As many rows as fill the first allocation, or one wider row that
    // grows as its data arrives.
    auto size = static_cast<size_t>(stride);
    size_t wanted = pm_rows_in_batch(size, rows) * size;
    size_t got = 0;
    pm_record* record = pm_record_of(stream);
    while (got < wanted) {
        size_t room = pm_growrow(row, got, wanted);
        size_t arrived = pm_read(record, row->bytes + got, room);
        got += arrived;
        if (arrived < room) break;
    }
    return static_cast<int>(got / size);
}

int pm_read_whole_rows(FILE* stream, pm_growing_row* row, int width, int rows) {
    int complete = pm_readrows_packed(stream, row, pm_packed_row_of(width).bytes, rows);
    if (complete == 0 && rows > 0) pm_report_short_raster(stream);
    pm_count_pixels(stream, static_cast<uint64_t>(complete) * static_cast<uint64_t>(width));
    return complete;
}

size_t pm_rows_in_batch(size_t stride, int rows) {
    size_t batch = stride <= pm_batch_size ? pm_batch_size / stride : 1;
    return batch > static_cast<size_t>(rows) ? static_cast<size_t>(rows) : batch;
}

int pm_rows_to_read(int width, int height) { return width > 0 ? height : 0; }

pm_packed_row pm_packed_row_of(int width) {
    // width / 8 first: (width + 7) would overflow near INT32_MAX.
    int fill_bits = (8 - width % 8) % 8;
    return {width / 8 + (fill_bits != 0), fill_bits, static_cast<uint8_t>((1u << fill_bits) - 1)};
}
