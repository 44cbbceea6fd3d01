#!/usr/bin/env bash
# Whether this machine's kernel runs 32-bit x86 Linux programs (many x86-64
# kernels do; one built without IA-32 emulation, or booted with it off,
# does not):
#
#   kernel_runs_i386.sh [PROGRAM [ARGUMENTS...]]
#
# Runs PROGRAM, a 32-bit x86 program that must exit 0 (Wine's 32-bit
# loader with --version, say), or else a tiny static one built here with
# i686-linux-gnu-gcc. Exit 0 when it ran; otherwise 1, with the reason as
# one line on standard output.
set -u
if [ $# -eq 0 ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if ! printf 'int main(void) { return 0; }\n' |
        i686-linux-gnu-gcc -static -x c - -o "$work/probe" 2> "$work/err.txt"; then
        echo "could not build a 32-bit x86 program to try (i686-linux-gnu-gcc: $(head -n 1 "$work/err.txt"))"
        exit 1
    fi
    set -- "$work/probe"
    shown="a static 32-bit x86 program"
fi
shown=${shown:-$1}
if [ ! -e "$1" ] && ! command -v "$1" > /dev/null; then
    echo "$1 is not there to try"
    exit 1
fi
reason=$("$@" 2>&1 > /dev/null)
status=$?
if [ $status -ne 0 ]; then
    # The shell says "cannot execute binary file: Exec format error" when the
    # kernel refuses the program (status 126).
    [ $status -eq 126 ] && reason="this kernel does not run 32-bit x86 programs ($shown: Exec format error)"
    echo "${reason:-$shown exited with status $status}" | head -n 1
    exit 1
fi
