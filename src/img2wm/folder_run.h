// img2wm -o DEST SOURCE...: files and folders into a folder of bitmaps
// that mirrors them, on several threads, with a summary at the end.
#pragma once

#include "img2wm_options.h"

// Runs the whole conversion and prints its summary on standard output;
// returns the exit status: 1 when any file failed, else 0.
int folder_run(const img2wm_command& command);
