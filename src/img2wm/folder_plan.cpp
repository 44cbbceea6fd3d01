// The walk: each source folder mirrored under DEST by its own name, as
// cp -r mirrors it; symbolic links counted, never followed; a file taken
// by its extension, or by its content where its extension is not an
// image's.
#include "folder_plan.h"

#include "ravlin.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Builds the whole folder_plan by looking only, converting and writing nothing. folder_make_plan
// hands each source folder to walker::walk, which recurses and passes the files it accepts to
// add_file; a source that is no folder goes straight to add_file. The jobs are then sorted by
// bitmap, which puts clashes side by side, and find_orphans runs last because it needs the full
// set of bitmaps to be written. A source or folder that cannot be read is noted in plan.failed and
// the rest goes on.
const char* const image_extensions[] = {"png", "gif", "jpg", "jpeg", "jpe", "bmp", "ico", "cur", "webp", "svg", "svgz", "pbm", "wm"};
// The formats a file without an image's extension is still converted in,
// by the formats table's descriptions.
const char* const image_contents[] = {"a PNG image", "a GIF image", "a JPEG image", "a BMP image", "a WebP image",
                                      "an ICO (Windows icon) image", "a CUR (Windows cursor) image", "an SVG image"};

// Names in failed, not_read and orphans have been through here; a job's shown_source, shown_bitmap
// and clash are still raw, so they must pass through it before they are printed.
std::string shown(const std::string& name) {
    char text[pm_shown_size];
    pm_printable(name.c_str(), text, sizeof text);
    return text;
}

bool has_image_extension(const fs::path& file) {
    std::string extension = file.extension().string();
    // Covers no extension and a lone dot ("name."). A file named just ".png" has no extension to
    // std::filesystem, so its content decides.
    if (extension.size() < 2) return false;
    extension.erase(0, 1);
    for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const char* known : image_extensions) {
        if (extension == known) return true;
    }
    return false;
}

bool holds_an_image(const fs::path& file) {
    unsigned char start[pm_format_bytes];
    std::ifstream input(file, std::ios::binary);
    input.read(reinterpret_cast<char*>(start), sizeof start);
    // gcount is what was really read: less than the buffer for a short file, 0 for one that cannot
    // be opened, so the unset rest of start is not looked at.
    pm_format format = pm_format_of(start, static_cast<size_t>(input.gcount()));
    if (format.kind == pm_format_kind::pbm || format.kind == pm_format_kind::pbm_behind_mark || format.kind == pm_format_kind::wm) return true;
    for (const char* content : image_contents) {
        if (format.description != nullptr && strcmp(format.description, content) == 0) return true;
    }
    return false;
}

// A name as given, without the slashes that end it ("icons//" is "icons").
std::string without_trailing_slashes(std::string name) {
    while (name.size() > 1 && (name.back() == '/' || name.back() == fs::path::preferred_separator)) name.pop_back();
    // The loop stops at one character, so "/" stays "/" and does not become empty.
    return name;
}

struct walker {
    folder_plan* plan;
    fs::path destination;
    std::string shown_destination;

    void add_file(const fs::path& file, const std::string& shown_file, const fs::path& relative) {
        fs::path bitmap = relative;
        // Only the last extension is replaced: icons/a.b.png gives DEST/icons/a.b.wm. Both
        // icon.gif and icon.png give icon.wm; folder_make_plan finds that clash once all jobs are
        // known.
        bitmap.replace_extension(".wm");
        plan->jobs.push_back({file, destination / bitmap, shown_file, shown_destination + "/" + bitmap.generic_string(), ""});
    }

    void walk(const fs::path& folder, const std::string& shown_folder, const fs::path& relative) {
        std::error_code error;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
        // An error partway through the listing also ends here, before any entry is used, so a
        // folder is either taken with all its entries or reported as failed.
        if (error) {
            plan->failed.push_back(shown(shown_folder) + ": the folder cannot be read: " + error.message());
            return;
        }
        // Directories list their entries in no set order. The later stable sort keeps this order
        // among equal bitmaps, so icon.gif comes before icon.png and is the one that writes
        // icon.wm on each run.
        std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
            return a.path().filename().native() < b.path().filename().native();
        });
        for (const fs::directory_entry& entry : entries) {
            fs::path name = entry.path().filename();
            std::string shown_entry = shown_folder + "/" + name.string();
            // symlink_status describes the link itself; a status that followed it would hide links
            // from the next test, and one to a parent folder would recurse without end.
            fs::file_status status = entry.symlink_status(error);
            if (fs::is_symlink(status)) {
                ++plan->links;
            } else if (fs::is_directory(status)) {
                walk(entry.path(), shown_entry, relative / name);
            } else if (fs::is_regular_file(status) && (has_image_extension(name) || holds_an_image(entry.path()))) {
                add_file(entry.path(), shown_entry, relative / name);
            } else {
                // Sockets, FIFOs and devices end here too: the regular-file test comes before
                // holds_an_image, so they are not opened, which could block.
                plan->not_read.push_back(shown(shown_entry));
            }
        }
    }
};

// The bitmaps under folder that no job writes.
void find_orphans(const fs::path& folder, const std::string& shown_folder, const std::set<fs::path>& written, folder_plan* plan) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The paths match those in written because both start from the same DEST/NAME. An
        // unfinished icon.wm.part has the extension .part and is passed over.
        if (!it->is_regular_file(error) || it->path().extension() != ".wm" || written.count(it->path()) != 0) continue;
        plan->orphans.push_back(shown(shown_folder + "/" + it->path().lexically_relative(folder).generic_string()));
    }
}

}  // namespace

folder_plan folder_make_plan(const std::vector<std::string>& sources, const std::string& destination) {
    folder_plan plan;
    std::error_code error;
    fs::path real_destination = fs::weakly_canonical(destination, error);
    walker walk{&plan, destination, without_trailing_slashes(destination)};
    std::vector<fs::path> mirrored;  // DEST/NAME of each source folder
    std::vector<std::string> shown_mirrored;
    for (const std::string& source : sources) {
        std::string given = without_trailing_slashes(source);
        fs::file_status status = fs::status(source, error);
        if (error) {
            plan.failed.push_back(shown(given) + ": " + error.message());
            continue;
        }
        fs::path real_source = fs::weakly_canonical(source, error);
        fs::path name = real_source.filename();
        if (fs::is_directory(status)) {
            // DEST inside the folder it converts would be walked as a source.
            auto [inside, source_end] = std::mismatch(real_source.begin(), real_source.end(), real_destination.begin(), real_destination.end());
            // Compared by whole path components: /a/icons/out uses up all of /a/icons and is
            // refused, as is /a/icons itself, while /a/icons2 differs in its last component and
            // passes.
            if (inside == real_source.end()) {
                pm_error("%s lies inside the source folder %s; give the bitmaps a folder of their own", shown(destination).c_str(),
                         shown(given).c_str());
            }
            walk.walk(source, given, name);
            mirrored.push_back(fs::path(destination) / name);
            shown_mirrored.push_back(walk.shown_destination + "/" + name.string());
        } else {
            // A file named as a source is taken whatever its extension or content, and its bitmap
            // goes directly into DEST.
            walk.add_file(source, given, name);
        }
    }
    // Two sources with one bitmap: the first by name writes it.
    std::stable_sort(plan.jobs.begin(), plan.jobs.end(), [](const folder_job& a, const folder_job& b) { return a.bitmap < b.bitmap; });
    std::set<fs::path> written;
    for (size_t i = 0; i < plan.jobs.size(); ++i) {
        if (i > 0 && plan.jobs[i].bitmap == plan.jobs[i - 1].bitmap) {
            // Each later job names the one that writes the bitmap: of a.bmp, a.gif and a.png,
            // a.gif takes a.bmp's name, and a.png copies it from a.gif's clash.
            plan.jobs[i].clash = plan.jobs[i - 1].clash.empty() ? plan.jobs[i - 1].shown_source : plan.jobs[i - 1].clash;
        }
        written.insert(plan.jobs[i].bitmap);
    }
    for (size_t i = 0; i < mirrored.size(); ++i) find_orphans(mirrored[i], shown_mirrored[i], written, &plan);
    return plan;
}
