// File names as the system takes them, inside the library. On Windows the
// library holds names in UTF-8 (the programs take their arguments as
// UTF-16, see pm_utf8_arguments) and hands them to the wide calls, so that
// a name outside the code page opens; elsewhere a name is its bytes.
#pragma once

#include <cstdio>

// Opens the file for binary reading; null, with errno set, on failure.
FILE* pm_open_file(const char* name);
// Creates (or empties) the file for binary writing; null, with errno set,
// on failure.
FILE* pm_create_file(const char* name);
// Removes the file (a single system call elsewhere than on Windows, so
// that a signal handler may call it); false on failure.
bool pm_remove_file(const char* name);
// Renames the file from to to, replacing a file of that name; false,
// with errno set, on failure.
bool pm_replace_file(const char* from, const char* to);
// Whether the name names something that exists; *directory says whether
// it is a directory.
bool pm_file_exists(const char* name, bool* directory);

// On Windows, calls stop (on a thread of the system's) when the console
// asks the program to end: Ctrl+C, Ctrl+Break, its window closed, a logoff
// or a shutdown; then ends the process with the status of a program ended
// by Ctrl+C. Elsewhere nothing: signals tell of those.
void pm_on_console_stop(void (*stop)());
