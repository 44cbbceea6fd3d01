// Streams the image through one row buffer, so that memory stays at one row
// whatever the height.
#include "convert_pbm.h"

#include "../bitmap_writer/wm_writer.h"
#include "../ravlin/ravlin.h"

#include <cstring>
#include <memory>

namespace {

// Released on every way out, also when a handler turns pm_error into an
// exception; the program itself ends right after the last row anyway.
using row_buffer = std::unique_ptr<unsigned char[], void (*)(unsigned char*)>;

row_buffer allocate_row(int elements) { return row_buffer(pm_allocrow(elements, 1), pm_freerow); }

// Rows up to this size (pixels or packed bytes) get their whole buffer at
// once. A longer row's buffer starts here and doubles as its data arrives,
// so a huge width declared in a small input fails at the first missing byte
// without first claiming gigabytes. A multiple of 8: pieces of a raw row
// start on a byte.
constexpr int first_row_capacity = 1 << 16;

using piece_reader = void (*)(FILE* input, unsigned char* piece, int count, bool last_piece, int width,
                              int format);

void read_pixel_piece(FILE* input, unsigned char* piece, int count, bool last_piece, int, int format) {
    pbm_readpbmrow_piece(input, piece, count, last_piece, format);
}

void read_bits_piece(FILE* input, unsigned char* piece, int count, bool last_piece, int width, int format) {
    pbm_readpbmrow_bits_piece(input, piece, count, width, last_piece, format);
}

// Reads one row of size units into row, growing it (and capacity) towards
// size as the pieces arrive.
void read_row_in_pieces(FILE* input, row_buffer& row, int& capacity, int size, int width, int format,
                        piece_reader read_piece) {
    for (int done = 0; done < size;) {
        if (done == capacity) {
            int grown = capacity <= size / 2 ? capacity * 2 : size;
            row_buffer larger = allocate_row(grown);
            memcpy(larger.get(), row.get(), static_cast<size_t>(done));
            row = std::move(larger);
            capacity = grown;
        }
        int count = (size < capacity ? size : capacity) - done;
        read_piece(input, row.get() + done, count, done + count == size, width, format);
        done += count;
    }
}

// Narrow raw rows are read many to a call, about 64 KiB at once, and leave
// packed, a batch at a time.
void convert_narrow_raw_rows(FILE* input, int width, int height, int rows, int format) {
    int stride = pbm_packed_row_bytes(width);
    int batch = stride > 0 ? first_row_capacity / stride : 1;
    if (batch > rows) batch = rows > 0 ? rows : 1;
    row_buffer bits = allocate_row(batch * stride);
    wm_write_header(height, width);
    for (int y = 0; y < rows;) {
        int wanted = rows - y < batch ? rows - y : batch;
        int got = pbm_readpbmrows_bits(input, bits.get(), width, wanted, format);
        wm_add_rows_bits(bits.get(), width, got);
        y += got;
        if (got < wanted) {
            // Reports where the input ended; a row that does arrive is kept.
            pbm_readpbmrow_bits(input, bits.get(), width, format);
            wm_add_row_bits(bits.get(), width);
            ++y;
        }
    }
}

// Wide raw rows: one at a time, packed.
void convert_wide_raw_rows(FILE* input, int width, int height, int rows, int format) {
    int stride = pbm_packed_row_bytes(width);
    int capacity = first_row_capacity;
    row_buffer bits = allocate_row(capacity);
    wm_write_header(height, width);
    for (int y = 0; y < rows; ++y) {
        read_row_in_pieces(input, bits, capacity, stride, width, format, read_bits_piece);
        wm_add_row_bits(bits.get(), width);
    }
}

// Plain rows: one pixel value at a time, then the white fill.
void convert_pixel_rows(FILE* input, int width, int height, int rows, int format) {
    int capacity = width < first_row_capacity ? width : first_row_capacity;
    row_buffer row = allocate_row(capacity);
    // width is at most pbm_max_width, so rounding it up cannot overflow.
    int row_pad_bits = ((width + 7) / 8) * 8 - width;
    wm_write_header(height, width);
    for (int y = 0; y < rows; ++y) {
        read_row_in_pieces(input, row, capacity, width, width, format, read_pixel_piece);
        const unsigned char* pixels = row.get();
        for (int x = 0; x < width; ++x) wm_add_pixel(pixels[x]);
        for (int fill = 0; fill < row_pad_bits; ++fill) wm_add_pixel(0);
    }
}

}  // namespace

void convert_pbm_to_wm(FILE* input, bool use_row_path) {
    int width = 0;
    int height = 0;
    int format = 0;
    pbm_readpbminit(input, &width, &height, &format);
    // A row of width 0 holds nothing to read or write: skipping the empty
    // reads gives the same bytes, and a huge declared height cannot spin.
    int rows = width > 0 ? height : 0;
    if (use_row_path && pbm_format_is_raw(format)) {
        if (pbm_packed_row_bytes(width) <= first_row_capacity / 2) {
            convert_narrow_raw_rows(input, width, height, rows, format);
        } else {
            convert_wide_raw_rows(input, width, height, rows, format);
        }
    } else {
        convert_pixel_rows(input, width, height, rows, format);
    }
    pm_close(input);
    wm_finish_raster();
    wm_flush_output();
}
