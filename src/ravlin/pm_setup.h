// What the command-line set-up (pm_options.cpp) and the reports
// (pm_report.cpp) share inside the library: the program's name and
// description, and how many operands the command line held.
#pragma once

#include "ravlin.h"

// The name that messages give the program: argv[0]'s last part, without
// ".exe", as pm_printable shows it in at most 255 characters; "program"
// until pbm_init names it, and where argv[0] gives no name.
const char* pm_program_name();
void pm_name_program(const char* argv0);

// What pm_set_program was told.
const pm_program& pm_this_program();

// The operands that pbm_init left, for pm_usage: how many, and the words.
void pm_count_operands(int operands, char* const* words);
