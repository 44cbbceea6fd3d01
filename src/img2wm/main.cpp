// img2wm: images of any format a user holds (PNG, SVG, GIF, JPEG, BMP, ICO,
// WebP, PBM) into CMU window manager bitmaps, one to standard output or
// many into a folder.
#include "folder_run.h"
#include "image_convert.h"
#include "img2wm_options.h"
#include "part_files.h"
#include "pm_setup.h"
#include "ravlin.h"

#include <cstdlib>

namespace {

// convert hands this text to the library before the options are read. The ranges and the default
// threshold in it are plain words: the checks are in img2wm_read_command and the default in
// image_settings, so a change to one must be made in the other by hand.
const pm_program img2wm = {
    "[--method=M] [--threshold=T] [--size=S] [-j N] [-o DEST] [FILE...]",
    "Convert an image (PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM) into a CMU\n"
    "window manager bitmap. With FILE (or standard input, when it is absent or\n"
    "\"-\"), the bitmap goes to standard output. With -o DEST, each SOURCE file,\n"
    "and every image in each SOURCE folder, becomes a bitmap in DEST (a folder\n"
    "NAME as DEST/NAME/...), and a summary ends the run.\n"
    "\n"
    "  --method auto|icon|silhouette|photo\n"
    "               how pixels become black or white (default auto):\n"
    "               auto: chosen for each image from its own pixels (a threshold\n"
    "               of its own, the outline of a pale glyph, dithering for a photo);\n"
    "               icon: each pixel put on white, then its grey against the threshold;\n"
    "               silhouette: every pixel opaque enough is black;\n"
    "               photo: the grey dithered, for photographs\n"
    "  --threshold 1..255\n"
    "               black where the grey (or for a silhouette, the transparency)\n"
    "               is below it (default 128); without --method it means the icon\n"
    "               method, and auto takes none\n"
"  --size 1..4096\n"
    "               the longer side an SVG is drawn at (default 48), and the most\n"
    "               a larger image is scaled down to; smaller images stay as they are\n"
    "  -o DEST      convert the SOURCE files and folders into the folder DEST\n"
    "  -j N         convert N images at once (default: one a core)\n"
    "\n",
    PBM2WM_VERSION,
    "an image",
    nullptr,
    "img2wm icon.png > icon.wm",
};

// Without -o, one file: more operands are refused by this usage.
const char* const one_file_arguments = "[--method=M] [--threshold=T] [--size=S] [FILE]";

// Reads the whole input into memory, then converts it onto standard output. A blank or all-black
// result only warns on standard error and still returns success; a failure leaves through
// pm_error.
int convert_one(const img2wm_command& command) {
    if (command.sources.size() > 1) pm_usage(one_file_arguments);
    // Asked before any input is read, so a refusal does not first wait on standard input.
    pm_refuse_terminal(stdout, "a bitmap is binary data, which would garble it; redirect it to a file or a pipe, "
                               "as in: img2wm icon.png > icon.wm (or give a folder: img2wm -o DEST FILE...)");
    const char* name = command.sources.empty() ? "-" : command.sources[0].c_str();
    char shown[pm_shown_size];
    // With no operand, name is "-" for image_read_file while shown is "standard input" for
    // messages.
    pm_printable(command.sources.empty() || command.sources[0] == "-" ? "standard input" : name, shown, sizeof shown);
    std::vector<unsigned char> bytes;
    std::string problem = image_read_file(name, &bytes);
    if (problem.empty()) {
        // Given shown rather than name: image_convert strips that same name from the front of a
        // library message, so the report below names the input once.
        image_outcome outcome = image_convert(shown, bytes.data(), bytes.size(), command.settings);
        problem = outcome.failure;
        // Standard output's failure is told as the other programs tell it.
        if (outcome.output_failed) {
            // With image_throw_failure still set, pm_error would throw to convert's catch instead
            // of reporting here.
            pm_set_error_handler(nullptr);
            pm_error("%s", problem.c_str());
        }
        // The advice follows the method asked for, not the one auto picked: a lone --threshold 200
        // has already made it icon, so the icon advice is shown.
        if (outcome.blank) {
            fprintf(stderr, "%s: %s: the bitmap is blank, all but white; %s\n", pm_program_name(), shown,
                    image_blank_advice(command.settings.method));
        }
        if (outcome.all_black) {
            fprintf(stderr, "%s: %s: the bitmap is all but black; %s\n", pm_program_name(), shown,
                    image_all_black_advice(command.settings.method));
        }
    }
    if (!problem.empty()) {
        pm_set_error_handler(nullptr);
        pm_error("%s: %s", shown, problem.c_str());
    }
    // The throwing handler is still set here, so an error raised while closing reaches convert's
    // catch.
    pm_close_output(stdout);
    return EXIT_SUCCESS;
}

// The order matters: the program's text is set first, the command line is read while errors still
// end the run, and only then does the handler start to throw.
int convert(int argc, char** argv) {
    pm_set_program(img2wm);
    img2wm_command command = img2wm_read_command(argc, argv);
    if (command.to_folder && command.sources.empty()) pm_usage("[--method=M] [--threshold=T] [--size=S] [-j N] -o DEST SOURCE...");
    // From here a failure in one image is reported as that image's, and a
    // folder run goes on with the others; one outside any image ends the run.
    pm_set_error_handler(image_throw_failure);
    try {
        if (!command.to_folder) return convert_one(command);
        part_files_watch_signals();
        return folder_run(command);
    } catch (const image_failure& failure) {
        // Reset first, or pm_error would throw again from inside this catch, where nothing in
        // convert could take it.
        pm_set_error_handler(nullptr);
        pm_error("%s", failure.what());
    }
}

}  // namespace

PM_MAIN(convert)
