#!/usr/bin/env bash
# Files past 2 GiB, through both programs as built:
#
#   large_files.sh PROGRAM_FOLDER [EMULATOR...]
#
# A raw PBM 8 pixels wide and 2^31 - 1 rows high (its header, then 2^31 - 1
# bytes) and the bitmap of the same image, both sparse files, so they cost
# no disk. Each program opens its file by name, and its whole output must
# pass through a pipe with nothing said on standard error. A 32-bit build
# without large-file support fails at the open ("Value too large for
# defined data type").
set -u
folder=$(cd "$1" && pwd)
shift
runner=("$@")
suffix=""
[ -e "$folder/pbm2wm.exe" ] && suffix=.exe

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

rows=2147483647  # one byte a row
pbm_header="P4
8 $rows
"
# The bitmap header: magic F1 00 40 BB, width 8, height 2^31 - 1, depth 1.
wm_header='\361\000\100\273\000\000\000\010\177\377\377\377\000\001'

printf '%s' "$pbm_header" > big.pbm
truncate -s $(( ${#pbm_header} + rows )) big.pbm
printf "$wm_header" > big.wm
truncate -s $(( 14 + rows )) big.wm

passed=0
failed=0
convert() {  # program, file, expected output length
    local length
    length=$(timeout 300 "${runner[@]}" "$folder/$1$suffix" "$2" 2> err.txt | wc -c)
    local status=${PIPESTATUS[0]}
    if [ "$status" = 0 ] && [ "$length" = "$3" ] && [ ! -s err.txt ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $1 $2: status $status, $length bytes (expected $3), stderr: $(head -c 200 err.txt)"
    fi
}
convert pbm2wm big.pbm $(( 14 + rows ))
convert wm2pbm big.wm $(( ${#pbm_header} + rows ))

# qemu-i386 opens any file for a 32-bit program, large or not, where a
# 32-bit kernel refuses one past 2 GiB unless the program asks for large
# files: so under qemu each program's open must ask (O_LARGEFILE).
if [[ "${runner[*]}" == *qemu-i386* ]]; then
    printf 'P4\n1 1\n\0' > small.pbm
    for program in pbm2wm wm2pbm; do
        open=$("${runner[@]}" -strace "$folder/$program" small.pbm 2>&1 > /dev/null | grep -m 1 '"small.pbm"')
        if [[ "$open" == *O_LARGEFILE* ]]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAIL $program opens a file without asking for large files: $open"
        fi
    done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
