// The bitmaps being written (NAME.wm.part) that an interrupted run removes:
// on SIGINT, SIGTERM or SIGHUP each one made is removed, then the signal
// ends the process as it would have.
#pragma once

#include <cstdio>
#include <string>

// Installs the handlers; once, before any worker starts.
void part_files_watch_signals();
// Creates the file for binary writing and holds its name, in one of
// part_files_most slots (each worker uses its own, by number); null, with
// errno set, when it cannot be made. Release it once the file is renamed or
// removed.
constexpr unsigned part_files_most = 256;
FILE* part_files_create(unsigned slot, const std::string& name);
void part_files_release(unsigned slot);
