#!/usr/bin/env bash
# Checks Windows builds' headers: console programs for the expected machine,
# needing no DLL beyond those every Windows has. img2wm.exe also imports
# COM (ole32.dll), through which the system's image decoders load.
#   check_pe.sh i686|x86_64 PROGRAM.exe...
set -euo pipefail
arch=$1
shift
case "$arch" in
    i686) expected='PE32 executable (console) Intel 80386' ;;
    x86_64) expected='PE32+ executable (console) x86-64' ;;
    *) echo "check_pe: unknown architecture $arch" >&2; exit 2 ;;
esac
for program in "$@"; do
    description=$(file -b "$program")
    if [[ "$description" != "$expected"* ]]; then
        echo "FAIL $program: $description, expected $expected" >&2
        exit 1
    fi
    dlls=$("$arch-w64-mingw32-objdump" -p "$program" | awk '/DLL Name:/ { print $3 }' | sort -u | tr '\n' ' ')
    for dll in $dlls; do
        case "$(basename "$program")/$dll" in
            */KERNEL32.dll | */msvcrt.dll | img2wm.exe/ole32.dll) ;;
            *) echo "FAIL $program needs $dll; it must stand alone" >&2; exit 1 ;;
        esac
    done
    echo "$program: $description; imports $dlls"
done
