// The options in the page's words, one spelling each: --method, --threshold,
// --size (a long option, with "=" or in the next word, shortened as the
// library's are), -o DEST and -j N.
#include "img2wm_options.h"

#include "pm_setup.h"
#include "ravlin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char* const long_names[] = {"help", "version", "method", "threshold", "size"};
constexpr int method_option = 2, threshold_option = 3;  // then size

// A whole number from first to last, else the range is the message.
long number_in(const char* option, const char* text, long first, long last) {
    char* end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || value < first || value > last) {
        char shown[pm_shown_size];
        pm_printable(text, shown, sizeof shown);
        pm_error("%s takes a whole number from %ld to %ld, not '%s'", option, first, last, shown);
    }
    return value;
}

picture_method method_named(const char* text) {
    if (strcmp(text, "icon") == 0) return picture_method::icon;
    if (strcmp(text, "silhouette") == 0) return picture_method::silhouette;
    if (strcmp(text, "photo") == 0) return picture_method::photo;
    if (strcmp(text, "auto") == 0) return picture_method::automatic;
    char shown[pm_shown_size];
    pm_printable(text, shown, sizeof shown);
    pm_error("--method takes auto, icon, silhouette or photo, not '%s'", shown);
}

}  // namespace

img2wm_command img2wm_read_command(int argc, char** argv) {
    img2wm_command command;
    // Named before any message.
    pm_name_program(argc > 0 ? argv[0] : nullptr);
    // What the library's pbm_init is left to read: the program's name, the
    // operands and any other option.
    // Kept for the run: the library's usage message reads the operands.
    static std::vector<char*> rest;
    rest.assign(1, argc > 0 ? argv[0] : const_cast<char*>("img2wm"));
    bool options_ended = false;
    bool method_given = false, threshold_given = false;
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        if (options_ended || word[0] != '-' || word[1] == '\0') {
            rest.push_back(word);
            continue;
        }
        if (strcmp(word, "--") == 0) options_ended = true;
        // -o and -j, their value in the next word.
        const char* short_name = strcmp(word, "-o") == 0 ? "-o" : strcmp(word, "-j") == 0 ? "-j" : nullptr;
        int long_option = -1;
        const char* value = nullptr;
        if (short_name == nullptr && (word[1] != '-' || word[2] != '\0')) {
            // --name=value: the name before "=" is matched.
            std::string name = word;
            size_t equals = name.find('=');
            if (equals != std::string::npos) name.erase(equals);
            long_option = pm_match_long_option(name.c_str(), long_names, 5);
            if (long_option < method_option) {
                rest.push_back(word);
                continue;
            }
            if (equals != std::string::npos) value = word + equals + 1;
        } else if (short_name == nullptr) {
            rest.push_back(word);
            continue;
        }
        const char* option = short_name != nullptr ? short_name : long_option == method_option ? "--method"
                                                                   : long_option == threshold_option ? "--threshold" : "--size";
        if (value == nullptr) {
            if (i + 1 == argc) pm_error("%s needs a value; %s --help lists the options", option, pm_program_name());
            value = argv[++i];
        }
        if (short_name != nullptr && short_name[1] == 'o') {
            if (*value == '\0') pm_error("-o needs a folder's name");
            command.to_folder = true;
            command.destination = value;
        } else if (short_name != nullptr) {
            command.jobs = static_cast<unsigned>(number_in("-j", value, 1, 256));
        } else if (long_option == method_option) {
            command.settings.method = method_named(value);
            method_given = true;
        } else if (long_option == threshold_option) {
            command.settings.threshold = static_cast<int>(number_in("--threshold", value, 1, 255));
            threshold_given = true;
        } else {
            command.settings.size = static_cast<uint32_t>(number_in("--size", value, 1, 4096));
        }
    }
    // A threshold is the icon method's unless another is named; auto
    // chooses each image's own.
    if (threshold_given && !method_given) command.settings.method = picture_method::icon;
    if (threshold_given && command.settings.method == picture_method::automatic) {
        pm_error("--method auto chooses each image's threshold itself; give --threshold with --method icon, silhouette or photo");
    }
    int left = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    pbm_init(&left, rest.data());
    for (int i = 1; i < left; ++i) command.sources.emplace_back(rest[static_cast<size_t>(i)]);
    return command;
}
