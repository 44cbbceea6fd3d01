// pbm2wm [pbmfile]: a PBM image in, a CMU window manager bitmap out.
#include "convert_pbm.h"

#include "ravlin.h"

#include <cstdlib>

namespace {

// Gives the library this program's texts, checks the arguments and standard output, then runs one
// conversion from the named file or standard input.
const pm_program pbm2wm = {
    "[pbmfile]",
    "Convert a PBM bitmap (plain P1 or raw P4) into a CMU window manager bitmap.\n"
    "Reads pbmfile, or standard input when it is absent or \"-\", and writes the\n"
    "bitmap to standard output: a 14-byte header, then the rows packed eight\n"
    "pixels to a byte, white as 1.\n"
    "\n",
    PBM2WM_VERSION,
    "a PBM image",
    nullptr,
    "pbm2wm image.pbm > image.wm",
};

int convert(int argc, char** argv) {
    pm_set_program(pbm2wm);
    pbm_init(&argc, argv);
    // argc counts the program name too: 2 means one file, 3 is one too many.
    if (argc > 2) pm_usage(pbm2wm.arguments);
    pm_refuse_terminal(stdout, "a bitmap is binary data, which would garble it; redirect it to a file or a pipe, "
                               "as in: pbm2wm image.pbm > image.wm");
    FILE* input = argc == 2 ? pm_openr(argv[1]) : stdin;
    // Closes input itself, and writes to stdout because nothing here calls wm_set_output.
    convert_pbm_to_wm(input);
    pm_close_output(stdout);
    return EXIT_SUCCESS;
}

}  // namespace

PM_MAIN(convert)
