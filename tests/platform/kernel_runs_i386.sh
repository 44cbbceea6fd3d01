#!/usr/bin/env bash
# Whether this machine's kernel runs 32-bit x86 Linux programs (many x86-64
# kernels do; one built without IA-32 emulation, or booted with it off,
# does not):
#
#   kernel_runs_i386.sh [--in FOLDER] [PROGRAM [ARGUMENTS...]]
#   kernel_runs_i386.sh --write-probe FILE [STATUS]
#
# Runs PROGRAM, a 32-bit x86 program that must exit 0 (Wine's 32-bit
# loader with --version, say), or else a probe of its own: a static 32-bit
# x86 program of 93 bytes, written out here byte by byte, that exits 0,
# in a folder made under FOLDER (else TMPDIR, else /tmp), which must let
# programs run (not mounted noexec). PROGRAM has KERNEL_CHECK_TIMEOUT
# seconds (60). Exit 0 when it ran; 2 when the kernel refused it as "Exec
# format error", the one answer that means the kernel does not run such
# programs; otherwise 1 (a program that is not a 32-bit x86 one, or that
# fails otherwise, reported as it is). The reason is one line on standard
# output.
set -u
refused_status=2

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
folder=${TMPDIR:-/tmp}
if [ "${1:-}" = --in ]; then
    folder=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    mkdir -p "$folder" 2> /dev/null && work=$(mktemp -d "$folder/kernel-probe.XXXXXX" 2> /dev/null) ||
        { echo "no folder for the probe could be made in $folder"; exit 1; }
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
# Through bash's exec, which words the kernel's refusal as it is: timeout's
# own exec would hand a refused program to sh as a script.
limit=${KERNEL_CHECK_TIMEOUT:-60}
reason=$(LC_ALL=C timeout --foreground -k 5 "$limit" bash -c 'exec "$@"' "$shown" "$@" 2>&1 > /dev/null)
status=$?
reason=$(printf '%s\n' "$reason" | head -n 1)
reason=${reason#"$shown: line 1: "}
if [ $status -ne 0 ]; then
    # The kernel's ENOEXEC, as the shell words it; any other refusal
    # ("Permission denied") or failure is the program's own.
    if [ $status -eq 126 ] && [[ "$reason" == *"Exec format error"* ]]; then
        echo "this kernel does not run 32-bit x86 programs ($shown: Exec format error)"
        exit $refused_status
    fi
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        reason="$shown did not end within $limit s"
    elif [ $status -eq 126 ] && [ -n "${work:-}" ]; then
        reason="the probe cannot run from $folder (${reason##*: }: mounted noexec? give another folder with --in FOLDER or TMPDIR)"
    fi
    echo "${reason:-$shown exited with status $status}"
    exit 1
fi
