#!/usr/bin/env bash
# The Windows guide (docs/windows.md, the zip's README.txt): its commands,
# as printed, each run by cmd.exe (Wine's) in a folder that holds the
# programs and the files the commands name; then what they made is
# checked, and the README.txt that this build puts in its zip:
#
#   readme_under_cmd.sh BUILD_DIR EMULATOR...
# BUILD_DIR holds the programs. The commands are the guide's indented
# lines (its code blocks) that start with a program, type, for or cmd.
set -u
programs=$(cd "$1" && pwd)
shift
emulator=("$@")
repository=$(cd "$(dirname "$0")/../.." && pwd)
readme=$repository/docs/windows.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0
check() {  # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}

cp "$programs/img2wm.exe" "$programs/pbm2wm.exe" "$programs/wm2pbm.exe" .
python3 "$repository/tests/windows/write_test_png.py" > icon.png
mkdir -p icons/sub
cp icon.png icons/a.png
cp icon.png icons/sub/b.png
printf 'P1\n10 3\n0000000000\n1111111111\n1010101010\n' > image.pbm
# One the loop fails on: its bitmap must not be left.
printf 'P1\n10 3\n01' > cut.pbm

commands=$(sed -n 's/^    \(\(img2wm\|pbm2wm\|wm2pbm\|type\|for\|cmd\) .*\)$/\1/p' "$readme" | grep -v '^[a-z0-9]*: ')
check "the guide shows its commands" test "$(printf '%s\n' "$commands" | wc -l)" -ge 8
# Each in a batch file of its own, its % doubled as the guide says for
# batch files (Wine's command line would change a quoted command's quotes).
while IFS= read -r command; do
    printf '@echo off\r\n%s\r\n' "${command//%/%%}" > command.bat
    timeout 120 "${emulator[@]}" cmd /c command.bat > cmd.out 2> cmd.err < /dev/null
    status=$?
    case $command in
        for\ *) check "as printed: $command (the failed image named)" grep -q 'cut.pbm' cmd.err ;;
        *) check "as printed: $command (status $status)" test "$status" = 0 ;;
    esac
done <<< "$commands"

timeout 120 "${emulator[@]}" img2wm.exe icon.png > direct.wm
check "img2wm icon.png > icon.wm: the program's bitmap" test -s icon.wm -a "$(od -An -tx1 icon.wm)" = "$(od -An -tx1 direct.wm)"
check "img2wm -o icons-wm icons: the folder mirrored" test -s icons-wm/icons/a.wm -a -s icons-wm/icons/sub/b.wm
check "the loop: image.pbm converted, nothing left of cut.pbm" test -s image.wm -a ! -e cut.wm
# The last of the guide's wm2pbm commands writes plain PBM.
check "wm2pbm -plain image.wm > image.pbm: the image back" test "$(tr -d '\r\n' < image.pbm)" = "P110 3000000000011111111111010101010"
# The zip's README.txt is the guide, its title given the version, every
# line ending in CR LF; it holds the section that the programs' messages
# name.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$programs/CMakeCache.txt")
made=$programs/windows/README.txt
title="pbm2wm $version on Windows"
check "README.txt: the guide, titled with the version $version" test -n "$version" -a \
    "$(tr -d '\r' < "$made")" = "$(printf '%s\n%s\n' "$title" "${title//?/=}"; tail -n +3 "$readme")"
check "README.txt: every line ends in CR LF" test "$(wc -l < "$made")" = "$(grep -c $'\r$' "$made")" -a "$(wc -l < "$made")" -gt 100
check "README.txt: the section the messages name" grep -qx $'Converting other images\r' "$made"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
