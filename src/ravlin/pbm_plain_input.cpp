/*
 * Moves the look-ahead's unparsed tail to the front of its buffer, tops it up from the stream, and
 * steps over comment text.
 */
#include "pbm_plain_input.h"

#include "ravlin.h"

#include <cstdlib>
#include <cstring>

size_t pbm_plain_refill(pm_record* record, uint64_t pixels_left) {
    pm_lookahead* in = &record->lookahead;
    if (in->bytes == nullptr) {
        in->bytes = static_cast<unsigned char*>(malloc(pm_lookahead_capacity));
        if (in->bytes == nullptr) pm_error("out of memory (a look-ahead of %d bytes)", static_cast<int>(pm_lookahead_capacity));
    }
    size_t kept = in->end - in->at;
    memmove(in->bytes, in->bytes + in->at, kept);
    in->at = 0;
    in->end = kept;
    if (pixels_left > kept) {
        uint64_t wanted = pixels_left - kept;
        size_t room = pm_lookahead_capacity - kept;
        // What fits the room is asked for exactly; otherwise the room is rounded down to whole
        // batches, 0 if under one is free.
        size_t asked = wanted < room ? static_cast<size_t>(wanted) : room / pm_batch_size * pm_batch_size;
        in->end += pm_read(record, in->bytes + kept, asked);
    }
    return in->end;
}

// Stopping with at equal to end means the comment may go on after the next refill.
void pbm_plain_skip_comment(pm_lookahead* in) {
    while (in->at < in->end && !pbm_ends_comment(in->bytes[in->at])) ++in->at;
}
