# shellcheck shell=bash
# Whether a file is a 32-bit x86 Linux program by its ELF header, before
# anything runs it (sourced by kernel_runs_i386.sh and the command-line
# tables' runner):
#
#   is_elf_i386 FILE
#
# An ELF file of class 32 (byte 4 is 1) for machine EM_386 (bytes 18 and 19
# are 3 0).
is_elf_i386() {
    local elf
    elf=$(od -An -tx1 -N20 "$1" 2> /dev/null | tr -d ' \n')
    [ "${elf:0:10}" = 7f454c4601 ] && [ "${elf:36:4}" = 0300 ]
}
