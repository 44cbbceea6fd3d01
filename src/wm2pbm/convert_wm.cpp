// Rows stay packed from reader to writer, many narrow ones to a read, so
// that memory stays at one buffer of rows whatever the height.
#include "convert_wm.h"

#include "ravlin.h"
#include "wm_invert.h"
#include "wm_read.h"

void convert_wm_to_pbm(FILE* input, FILE* output, bool plain) {
    int width = 0;
    int height = 0;
    wm_readwminit(input, &width, &height);
    pbm_writepbminit(output, width, height, plain);
    int rows = pm_rows_to_read(width, height);
    auto stride = static_cast<size_t>(pm_packed_row_of(width).bytes);
    pm_growing_row buffer;
    for (int y = 0; y < rows;) {
        int arrived = wm_readrows_packed(input, &buffer, width, rows - y);
        wm_invert_bytes(buffer.bytes, buffer.bytes, stride * static_cast<size_t>(arrived));
        pbm_writepbmrows_packed(output, buffer.bytes, width, arrived, plain);
        y += arrived;
    }
    pm_close(input);
    pm_flush_output(output);
}
