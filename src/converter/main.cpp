// pbm2wm [pbmfile]: a PBM image in, a CMU window manager bitmap out.
#include "convert_pbm.h"

#include "../ravlin/ravlin.h"

#include <cstdlib>

#if defined(__MINGW32__)
// Expand wildcards in the arguments before they are counted, as a shell
// would; the Windows command line leaves that to the program.
int _dowildcard = -1;
#endif

int main(int argc, char** argv) {
    pbm_init(&argc, argv);
    if (argc > 2) pm_usage("[pbmfile]");
    FILE* input = argc == 2 ? pm_openr(argv[1]) : stdin;
    convert_pbm_to_wm(input);
    exit(EXIT_SUCCESS);
}
