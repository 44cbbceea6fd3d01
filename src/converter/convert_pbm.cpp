// Streams the image through one row buffer, so that memory stays at one row
// whatever the height.
#include "convert_pbm.h"

#include "../bitmap_writer/wm_writer.h"
#include "../ravlin/ravlin.h"

#include <memory>

namespace {

// Released on every way out, also when a handler turns pm_error into an
// exception; the program itself ends right after the last row anyway.
using row_buffer = std::unique_ptr<unsigned char[], void (*)(unsigned char*)>;

row_buffer allocate_row(int elements) { return row_buffer(pm_allocrow(elements, 1), pm_freerow); }

// Raw rows arrive packed and leave packed, a whole row at a time; narrow
// rows are read many to a call, about 64 KiB at once.
void convert_raw_rows(FILE* input, int width, int height, int rows, int format) {
    int stride = width / 8 + (width % 8 != 0);
    int batch = stride > 0 && stride < 65536 ? 65536 / stride : 1;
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

// Plain rows: one pixel value at a time, then the white fill.
void convert_pixel_rows(FILE* input, int width, int height, int rows, int format) {
    row_buffer row = allocate_row(width);
    // width is at most pbm_max_width, so rounding it up cannot overflow.
    int row_pad_bits = ((width + 7) / 8) * 8 - width;
    wm_write_header(height, width);
    for (int y = 0; y < rows; ++y) {
        pbm_readpbmrow(input, row.get(), width, format);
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
        convert_raw_rows(input, width, height, rows, format);
    } else {
        convert_pixel_rows(input, width, height, rows, format);
    }
    pm_close(input);
    wm_finish_raster();
    wm_flush_output();
}
