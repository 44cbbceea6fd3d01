// wm2pbm [--plain] [wmfile]: a CMU window manager bitmap in, a PBM image out.
#include "convert_wm.h"

#include "ravlin.h"

#include <cstdlib>

namespace {

bool plain = false;
// The table holds the address of plain, so convert reads the flag without parsing argv itself; the
// null pair ends the list.
const pm_option options[] = {{"plain", &plain}, {nullptr, nullptr}};

const pm_program wm2pbm = {
    "[--plain] [wmfile]",
    "Convert a CMU window manager bitmap into a PBM bitmap.\n"
    "Reads wmfile, or standard input when it is absent or \"-\", and writes the\n"
    "image to standard output as raw PBM (P4), or as plain PBM (P1) with --plain.\n"
    "\n"
    "  --plain      write plain PBM: digits 0 and 1, in lines of at most 70\n"
    "               (also -plain)\n",
    PBM2WM_VERSION,
    "a CMU window manager bitmap",
    options,
    "wm2pbm image.wm > image.pbm",
};

int convert(int argc, char** argv) {
    pm_set_program(wm2pbm);
    pbm_init(&argc, argv);
    // argc counts the program's name, so one file name makes it 2 and a second makes it 3, which
    // is refused.
    if (argc > 2) pm_usage(wm2pbm.arguments);
    if (!plain) {
        pm_refuse_terminal(stdout, "raw PBM is binary data, which would garble it; redirect it to a file or a pipe, "
                                   "as in: wm2pbm image.wm > image.pbm, or give --plain for digits");
    }
    // No close follows here, since convert_wm_to_pbm closes input itself, standard input included.
    FILE* input = argc == 2 ? pm_openr(argv[1]) : stdin;
    convert_wm_to_pbm(input, stdout, plain);
    // The conversion has only flushed the output; a close can still fail after that, as on NFS or
    // over a quota.
    pm_close_output(stdout);
    return EXIT_SUCCESS;
}

}  // namespace

PM_MAIN(convert)
