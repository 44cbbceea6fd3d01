// The conversion: the PBM header, then the raster in packed rows, many
// narrow ones to a read, so that memory stays at one buffer of rows
// whatever the height.
#include "convert_pbm.h"

#include "ravlin.h"
#include "wm_writer.h"

void convert_pbm_to_wm(FILE* input) {
    int width = 0;
    int height = 0;
    int format = 0;
    pbm_readpbminit(input, &width, &height, &format);
    wm_write_header(height, width);
    // From here on, a run that fails keeps every row that arrived whole:
    // their last byte is the one the writer holds back.
    pm_set_failure_action(wm_finish_raster);
    // Skipping the empty rows of an image 0 wide gives the same bytes, and a
    // huge declared height cannot spin.
    int rows = pm_rows_to_read(width, height);
    // Rows stay packed from reader to writer, raw and plain alike: the same
    // bytes as every pixel and its fill through wm_add_pixel, many narrow
    // rows to a call.
    pm_growing_row buffer;
    for (int y = 0; y < rows;) {
        int arrived = pbm_readpbmrows_packed(input, &buffer, width, rows - y, format);
        wm_add_rows_packed(buffer.bytes, width, arrived);
        y += arrived;
    }
    pm_close(input);
    wm_finish_raster();
    pm_set_failure_action(nullptr);
    wm_flush_output();
}
