// The conversion: the PBM header, then the raster a row at a time (raw rows
// many to a read, packed), so that memory stays at one buffer of rows
// whatever the height.
#include "convert_pbm.h"

#include "ravlin.h"
#include "wm_writer.h"

namespace {

// Raw rows stay packed from reader to writer.
void convert_raw_rows(FILE* input, pm_growing_row* rows, int width, int height, int format) {
    for (int y = 0; y < height;) {
        int arrived = pbm_readpbmrows_packed(input, rows, width, height - y, format);
        wm_add_rows_packed(rows->bytes, width, arrived);
        y += arrived;
    }
}

// Plain rows: every pixel value through the writer's per-pixel step, then
// the white fill. A wide row is read in parts as its buffer grows.
void convert_plain_rows(FILE* input, pm_growing_row* row, int width, int height, int format) {
    int row_pad_bits = pm_packed_row_of(width).fill_bits;
    auto size = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        for (size_t filled = 0; filled < size;) {
            size_t part = pm_growrow(row, filled, size);
            pbm_readpbmrow(input, row->bytes + filled, static_cast<int>(part), format);
            filled += part;
        }
        wm_add_pixels(row->bytes, size);
        for (int fill = 0; fill < row_pad_bits; ++fill) wm_add_pixel(0);
    }
}

}  // namespace

void convert_pbm_to_wm(FILE* input) {
    int width = 0;
    int height = 0;
    int format = 0;
    pbm_readpbminit(input, &width, &height, &format);
    wm_write_header(height, width);
    // From here on, a run that fails keeps every row that arrived whole:
    // their last byte is the one the writer holds back.
    pm_set_failure_action(wm_finish_raster);
    // A row of width 0 holds nothing to read or write: skipping the empty
    // reads gives the same bytes, and a huge declared height cannot spin.
    int rows = width > 0 ? height : 0;
    pm_growing_row buffer;
    if (pbm_format_is_raw(format)) {
        convert_raw_rows(input, &buffer, width, rows, format);
    } else {
        convert_plain_rows(input, &buffer, width, rows, format);
    }
    pm_close(input);
    wm_finish_raster();
    pm_set_failure_action(nullptr);
    wm_flush_output();
}
