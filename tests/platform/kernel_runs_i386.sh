#!/usr/bin/env bash
# Whether this machine's kernel runs 32-bit x86 Linux programs (many x86-64
# kernels do; one built without IA-32 emulation, or booted with it off,
# does not):
#
#   kernel_runs_i386.sh [PROGRAM [ARGUMENTS...]]
#   kernel_runs_i386.sh --write-probe FILE [STATUS]
#
# Runs PROGRAM, a 32-bit x86 program that must exit 0 (Wine's 32-bit
# loader with --version, say), or else a probe of its own: a static 32-bit
# x86 program of 93 bytes, written out here byte by byte, that exits 0.
# Exit 0 when it ran; otherwise 1, with the reason as one line on standard
# output. Only an exec that the kernel refused as "Exec format error" means
# that the kernel does not run such programs; a program that is not a
# 32-bit x86 one, or that fails otherwise, is reported as it is.
set -u

# The probe: an ELF header (class 32, little-endian, EM_386), one loadable
# segment holding the whole file at 0x08048000, and at 0x08048054 the code
# xor ebx,ebx; mov bl,STATUS; xor eax,eax; inc eax (exit); int 0x80.
write_probe() {  # file, status
    local header=(
        7f 45 4c 46 01 01 01 00 00 00 00 00 00 00 00 00  # e_ident
        02 00 03 00 01 00 00 00                          # executable, EM_386, version 1
        54 80 04 08 34 00 00 00 00 00 00 00 00 00 00 00  # entry, program headers at 52
        34 00 20 00 01 00 00 00 00 00 00 00              # sizes: one program header
        01 00 00 00 00 00 00 00 00 80 04 08 00 80 04 08  # PT_LOAD from offset 0
        5d 00 00 00 5d 00 00 00 05 00 00 00 00 10 00 00  # 93 bytes, read and execute
        31 db b3 "$(printf '%02x' "$2")" 31 c0 40 cd 80  # the code
    )
    printf "$(printf '\\x%s' "${header[@]}")" > "$1"
    chmod +x "$1"
}

if [ "${1:-}" = --write-probe ]; then
    write_probe "$2" "${3:-0}"
    exit 0
fi
if [ $# -eq 0 ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    write_probe "$work/probe" 0
    set -- "$work/probe"
    shown="a static 32-bit x86 program"
fi
shown=${shown:-$1}
path=$1
[[ "$path" == */* ]] || path=$(command -v "$path") || { echo "$1 is not there to try"; exit 1; }
if [ ! -e "$path" ]; then
    echo "$1 is not there to try"
    exit 1
fi
# shellcheck source=elf_i386.sh
source "$(dirname "${BASH_SOURCE[0]}")/elf_i386.sh"
if ! is_elf_i386 "$path"; then
    echo "$shown is not a 32-bit x86 program"
    exit 1
fi
reason=$(LC_ALL=C "$@" 2>&1 > /dev/null)
status=$?
if [ $status -ne 0 ]; then
    # The kernel's ENOEXEC, as the shell words it; any other refusal
    # ("Permission denied") or failure is the program's own.
    if [ $status -eq 126 ] && [[ "$reason" == *"Exec format error"* ]]; then
        reason="this kernel does not run 32-bit x86 programs ($shown: Exec format error)"
    fi
    echo "${reason:-$shown exited with status $status}" | head -n 1
    exit 1
fi
