// The plain packer's input: the characters of a stream's look-ahead
// (pm_record.h), read in whole batches of pm_batch_size, and
// never more than the image has pixels left, since every pixel takes a
// character at least: nothing after the image's last pixel is ever read.
#pragma once

#include "pm_record.h"

#include <cstdint>

// Keeps the characters not yet parsed and reads more after them, at most
// pixels_left in all. Returns how many characters the look-ahead holds.
size_t pbm_plain_refill(pm_record* record, uint64_t pixels_left);

// Skips a comment up to the end of its line, or to the end of the
// look-ahead; the line end itself is whitespace.
void pbm_plain_skip_comment(pm_lookahead* in);
