// img2wm's command line: the options that take a value, taken out before
// the library's own (--help, --version, "--", unknown options).
#pragma once

#include "image_convert.h"

#include <string>
#include <vector>

struct img2wm_command {
    image_settings settings;
    bool to_folder = false;    // -o DEST given: a folder run
    std::string destination;
    unsigned jobs = 0;         // -j N; 0: one a core
    std::vector<std::string> sources;  // the operands
};

// Reads the command line; a wrong one is reported (the range of a value
// out of it) and ends the run.
img2wm_command img2wm_read_command(int argc, char** argv);
