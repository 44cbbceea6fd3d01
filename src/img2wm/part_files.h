// The bitmaps being written (NAME.wm.part) that an interrupted run removes:
// on SIGINT, SIGTERM or SIGHUP each one held is removed, then the signal
// ends the process as it would have.
#pragma once

#include <string>

// Installs the handlers; once, before any worker starts.
void part_files_watch_signals();
// Holds a name before its file is made, in one of part_files_most slots
// (each worker uses its own, by number); release it once the file is
// renamed or removed.
constexpr unsigned part_files_most = 256;
void part_files_hold(unsigned slot, const std::string& name);
void part_files_release(unsigned slot);
