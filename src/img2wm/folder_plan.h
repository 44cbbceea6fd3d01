// What a folder run will do, found before any conversion: the files to
// convert and where each bitmap goes, and what it passes over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct folder_job {
    std::filesystem::path source;  // as the walk found it
    std::filesystem::path bitmap;  // DEST/NAME/.../icon.wm
    std::string shown_source;      // the source as messages give it: SOURCE/.../icon.png
    std::string shown_bitmap;      // DEST/NAME/.../icon.wm
    std::string clash;             // "": its own bitmap; else the source whose bitmap it would overwrite
};
struct folder_plan {
    std::vector<folder_job> jobs;            // in the order of their bitmaps' names
    std::vector<std::string> not_read;       // files with neither an image's extension nor content
    std::vector<std::string> failed;         // "PATH: reason", for what could not even be walked
    std::vector<std::string> orphans;        // bitmaps in DEST whose source is gone
    uint64_t links = 0;                      // symbolic links, not followed
};

// The plan for these sources into destination (which need not exist yet); a
// destination that is or lies inside a source folder is refused (pm_error).
folder_plan folder_make_plan(const std::vector<std::string>& sources, const std::string& destination);
