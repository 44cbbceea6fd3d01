#!/usr/bin/env bash
# pbm2wm's command line, case by case: arguments, standard input and output,
# exit status and messages, against the program as built.
#
#   pbm2wm_cases.sh PROGRAM [EMULATOR...]
# shellcheck source=cli_table.sh
# The man pages and the tables' files, found before the table moves to its
# scratch folder.
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
tables=$(cd "$(dirname "$0")" && pwd)
source "$tables/cli_table.sh" "$@"
# shellcheck source=other_formats.sh
source "$tables/other_formats.sh"

# The 10 x 3 example, plain and raw: a white row, a black row, and a row
# that alternates starting with black.
printf 'P1\n10 3\n0000000000\n1111111111\n1010101010\n' > ten.pbm
printf 'P4\n10 3\n\000\000\377\300\252\200' > ten_raw.pbm
# The same raw image with every fill bit set: those bits are ignored.
printf 'P4\n10 3\n\000\077\377\377\252\277' > ten_fill.pbm
ten_wm='f10040bb0000000a000000030001ffff003f557f'
cp ten.pbm ./-dash.pbm
cp ten.pbm ./-y
# Comment lines between and after rows of a plain raster are skipped.
printf 'P1\n10 3\n# top\n0000000000\n# middle\n11111 11111 # black\n1010101010\n' > commented.pbm
mkdir folder
# Raw rasters holding LF, CR and ^Z, whose inverse is 0A, 0D and 1A too.
printf 'P4\n8 6\n\n\r\032\365\362\345' > control.pbm
control_wm='f10040bb00000008000000060001f5f2e50a0d1a'
printf 'P4 0 2147483647\n' > zero_width_tall.pbm
printf 'P2\n1 1\n255\n0\n' > gray.pbm
printf 'P4\n16 2\n\001\002\003' > short_raw.pbm
printf 'P1\n4 2\n0101\n011' > short_plain.pbm
printf 'P1\n4 1\n01x1\n' > bad_digit.pbm
printf 'P4\n2000000000 1\n\001' > huge_width.pbm
printf 'P1\n2147483640 3\n0101' > huge_plain_width.pbm
printf 'P1\n1 1\n1\nP1\n1 1\n0\n' > two_images.pbm
# Rasters cut at the start of a row and in its middle, narrow and wider
# than the read buffer: every whole row comes out, nothing of the cut one.
printf 'P4\n16 3\n\001\002' > cut_raw_row_start.pbm
printf 'P1\n8 2\n00000000\n' > cut_plain_row_start.pbm
{ printf 'P4\n600000 3\n'; repeat '\0' 75000; repeat '\377' 30000; } > cut_wide_raw_mid.pbm
{ printf 'P4\n600000 3\n'; repeat '\0' 75000; repeat '\377' 75000; } > cut_wide_raw_start.pbm
{ printf 'P1\n70000 2\n'; repeat 1 70000; printf '\n'; repeat 0 1000; } > cut_wide_plain_mid.pbm
: > empty.pbm
# Headers at fault: each must leave standard output empty.
printf '\357\273\277P1\n1 1\n1\n' > marked.pbm
printf 'P' > lone_p.pbm
printf 'P1' > magic_only.pbm
printf 'P4\n8' > no_height.pbm
printf 'P4\n123 4' > cut_height.pbm
printf 'P1\n-4 1\n0000\n' > negative_width.pbm
printf 'P4\n8 -1\n' > negative_height.pbm
printf 'P1\nfour 1\n0000\n' > word_width.pbm
printf 'P4\n8 4294967297\n' > overflow_height.pbm
printf 'P4\n2147483641 1\n' > wide_width.pbm

# The bitmap itself, given back by mistake; a header whose comment runs to
# the end of the input.
printf '\361\000\100\273\000\000\000\012\000\000\000\003\000\001\377\377\000\077\125\177' > ten.wm
printf 'P4 8 1#c' > comment_to_end.pbm
# More rows than one read takes, then bytes after the image: they are not
# rows, whatever the reads' sizes.
{ printf 'P4\n8 70000\n'; repeat '\125' 70000; printf 'TRAILING'; } > trailing_batch.pbm
# Images with no end, for outputs that fail: the run must stop at the
# first failed write, not read on.
endless_raw() { printf 'P4 800 2147483647\n'; cat /dev/zero; }
endless_plain() { printf 'P1 800 2147483647\n'; yes 01010101; }

header_only() { printf 'f10040bb%08x%08x0001' "$1" "$2"; }
expected_hex() {
    case "$1" in
        TEN) printf '%s' "$ten_wm" ;;
        CONTROL) printf '%s' "$control_wm" ;;
        ZEROTALL) header_only 0 2147483647 ;;
        HUGEPLAIN) header_only 2147483640 3 ;;
        HUGERAW) header_only 2000000000 1 ;;
        WIDERAWMID) header_only 600000 3; hex_repeat '\377' 75000 ;;
        WIDERAWSTART) header_only 600000 3; hex_repeat '\377' 75000; hex_repeat '\0' 75000 ;;
        WIDEPLAINMID) header_only 70000 2; hex_repeat '\0' 8750 ;;
        TRAILINGBATCH) header_only 8 70000; hex_repeat '\252' 70000 ;;
        *) printf '%s' "$1" ;;
    esac
}

# name | arguments | stdin | stdout goes to | status | stdout (hex:, re:, empty) | stderr (regex, or empty) | stderr lines
cases=$(cat <<'TABLE'
stdin                | (none)                  | ten.pbm  | capture | 0 | hex:TEN            | empty | 0
named file           | ten.pbm                 | gray.pbm | capture | 0 | hex:TEN            | empty | 0
raw file             | ten_raw.pbm             | none     | capture | 0 | hex:TEN            | empty | 0
fill bits ignored    | ten_fill.pbm            | none     | capture | 0 | hex:TEN            | empty | 0
dash is stdin        | -                       | ten_raw.pbm | capture | 0 | hex:TEN         | empty | 0
after --             | -- -dash.pbm            | none     | capture | 0 | hex:TEN            | empty | 0
control bytes        | control.pbm             | none     | capture | 0 | hex:CONTROL        | empty | 0
control via stdin    | (none)                  | control.pbm | capture | 0 | hex:CONTROL     | empty | 0
comments in raster   | commented.pbm           | none     | capture | 0 | hex:TEN            | empty | 0
first image only     | two_images.pbm          | none     | capture | 0 | hex:f10040bb000000010000000100017f | empty | 0
zero width, tall     | zero_width_tall.pbm     | none     | capture | 0 | hex:ZEROTALL       | empty | 0
two arguments        | ten.pbm ten.pbm         | none     | capture | 1 | empty | ^pbm2wm: too many arguments \(2\); usage: pbm2wm \[pbmfile\]; it converts one file a run \(to convert many, @see:Converting many files@\)$ | 1
two dashes as files  | - -                     | ten.pbm  | capture | 1 | empty | ^pbm2wm: too many arguments \(2\); usage: pbm2wm \[pbmfile\]; it converts one file a run \(to convert many, @see:Converting many files@\)$ | 1
a file named like an option | -dash.pbm        | none     | capture | 1 | empty | ^pbm2wm: unknown option '-dash\.pbm'; usage: pbm2wm \[pbmfile\] \(a file whose name starts with "-": pbm2wm -- -dash\.pbm, or pbm2wm \./-dash\.pbm\); pbm2wm --help lists the options$ | 1
help                 | --help                  | none     | capture | 0 | re:^usage: pbm2wm \[pbmfile\] | empty | 0
short help           | -h                      | none     | capture | 0 | re:standard output | empty | 0
version              | --version               | none     | capture | 0 | re:^pbm2wm [0-9]+\.[0-9]+ | empty | 0
a file named like an option, no dot | -y       | none     | capture | 1 | empty | ^pbm2wm: unknown option '-y'; usage: pbm2wm \[pbmfile\] \(a file whose name starts with "-": pbm2wm -- -y, or pbm2wm \./-y\); pbm2wm --help lists the options$ | 1
unknown option       | -x                      | none     | capture | 1 | empty | ^pbm2wm: unknown option '-x'; usage: pbm2wm \[pbmfile\]; pbm2wm --help lists the options$ | 1
an output option     | -o icon.wm              | none     | capture | 1 | empty | ^pbm2wm: unknown option '-o': the output always goes to standard output, redirected as in: pbm2wm image\.pbm > image\.wm; pbm2wm --help lists the options$ | 1
an output option, long | --output icon.wm        | none     | capture | 1 | empty | ^pbm2wm: unknown option '--output': the output always goes to standard output, redirected as in: pbm2wm image\.pbm > image\.wm; pbm2wm --help lists the options$ | 1
an output option with its value | --output=icon.wm        | none     | capture | 1 | empty | ^pbm2wm: unknown option '--output=icon\.wm': the output always goes to standard output, redirected as in: pbm2wm image\.pbm > image\.wm; pbm2wm --help lists the options$ | 1
an option with a dot, no such file | -nosuch.pbm | none | capture | 1 | empty | ^pbm2wm: unknown option '-nosuch\.pbm'; usage: pbm2wm \[pbmfile\] \(a file whose name starts with "-": pbm2wm -- -nosuch\.pbm, or pbm2wm \./-nosuch\.pbm\); pbm2wm --help lists the options$ | 1
missing file         | missing.pbm             | none     | capture | 1 | empty | ^pbm2wm: missing\.pbm: .+ | 1
directory            | folder                  | none     | capture | 1 | empty | ^pbm2wm: folder: is a directory, not a PBM image$ | 1
empty input          | (none)                  | empty.pbm | capture | 1 | empty | ^pbm2wm: standard input: input is empty | 1
graymap              | gray.pbm                | none     | capture | 1 | empty | ^pbm2wm: gray\.pbm: is a PGM | 1
byte-order mark      | marked.pbm              | none     | capture | 1 | empty | ^pbm2wm: marked\.pbm: starts with a UTF-8 byte-order mark \(EF BB BF\) before its P1 or P4; a PBM image starts with P1 or P4$ | 1
lone P               | lone_p.pbm              | none     | capture | 1 | empty | ^pbm2wm: lone_p\.pbm: not a PBM image | 1
magic only           | magic_only.pbm          | none     | capture | 1 | empty | ^pbm2wm: magic_only\.pbm: image header is truncated$ | 1
no height            | (none)                  | no_height.pbm | capture | 1 | empty | ^pbm2wm: standard input: image header is truncated$ | 1
header cut in height | (none)                  | cut_height.pbm | capture | 1 | empty | ^pbm2wm: standard input: image header is truncated$ | 1
negative width       | negative_width.pbm      | none     | capture | 1 | empty | ^pbm2wm: negative_width\.pbm: negative width in the image header$ | 1
negative height      | negative_height.pbm     | none     | capture | 1 | empty | ^pbm2wm: negative_height\.pbm: negative height in the image header$ | 1
word width           | word_width.pbm          | none     | capture | 1 | empty | ^pbm2wm: word_width\.pbm: width in the image header is not a number$ | 1
overflowing height   | overflow_height.pbm     | none     | capture | 1 | empty | ^pbm2wm: overflow_height\.pbm: height is too large \(at most 2147483647\)$ | 1
width past the limit | wide_width.pbm          | none     | capture | 1 | empty | ^pbm2wm: wide_width\.pbm: width is too large \(at most 2147483640\)$ | 1
huge width, tiny file | huge_width.pbm         | none     | capture | 1 | hex:HUGERAW | ^pbm2wm: huge_width\.pbm: image data ends early, in row 1 of 1$ | 1
huge plain width     | huge_plain_width.pbm    | none     | capture | 1 | hex:HUGEPLAIN | ^pbm2wm: huge_plain_width\.pbm: image data ends early, in row 1 of 3$ | 1
raw cut mid-row      | short_raw.pbm           | none     | capture | 1 | hex:f10040bb00000010000000020001fefd | ^pbm2wm: short_raw\.pbm: image data ends early, in row 2 of 2$ | 1
raw cut at row start | cut_raw_row_start.pbm   | none     | capture | 1 | hex:f10040bb00000010000000030001fefd | ^pbm2wm: cut_raw_row_start\.pbm: image data ends early, in row 2 of 3$ | 1
plain cut mid-row    | (none)                  | short_plain.pbm | capture | 1 | hex:f10040bb00000004000000020001af | ^pbm2wm: standard input: image data ends early, in row 2 of 2$ | 1
plain cut at row start | cut_plain_row_start.pbm | none   | capture | 1 | hex:f10040bb00000008000000020001ff | ^pbm2wm: cut_plain_row_start\.pbm: image data ends early, in row 2 of 2$ | 1
wide raw cut mid-row | cut_wide_raw_mid.pbm    | none     | capture | 1 | hex:WIDERAWMID | ^pbm2wm: cut_wide_raw_mid\.pbm: image data ends early, in row 2 of 3$ | 1
wide raw cut at row start | cut_wide_raw_start.pbm | none | capture | 1 | hex:WIDERAWSTART | ^pbm2wm: cut_wide_raw_start\.pbm: image data ends early, in row 3 of 3$ | 1
wide plain cut mid-row | cut_wide_plain_mid.pbm | none    | capture | 1 | hex:WIDEPLAINMID | ^pbm2wm: cut_wide_plain_mid\.pbm: image data ends early, in row 2 of 2$ | 1
bad plain digit      | bad_digit.pbm           | none     | capture | 1 | hex:f10040bb00000004000000010001 | ^pbm2wm: bad_digit\.pbm: unexpected character 'x' \(0x78\) in row 1 of the image data | 1
bitmap given back    | ten.wm                  | none     | capture | 1 | empty | ^pbm2wm: ten\.wm: is a CMU window manager bitmap, not a PBM image; wm2pbm converts it to PBM$ | 1
comment ends input   | comment_to_end.pbm      | none     | capture | 1 | empty | ^pbm2wm: comment_to_end\.pbm: image header is truncated$ | 1
help, one dash       | -help                   | none     | capture | 0 | re:^usage: pbm2wm \[pbmfile\] | empty | 0
version, one dash    | -version                | none     | capture | 0 | re:^pbm2wm [0-9]+\.[0-9]+ | empty | 0
help, its beginning  | -he                     | none     | capture | 0 | re:^usage: pbm2wm \[pbmfile\] | empty | 0
version, its beginning | -vers                 | none     | capture | 0 | re:^pbm2wm [0-9]+\.[0-9]+ | empty | 0
version, one letter  | --v                     | none     | capture | 0 | re:^pbm2wm [0-9]+\.[0-9]+ | empty | 0
dash after --        | -- -                    | ten.pbm  | capture | 0 | hex:TEN            | empty | 0
no such option, one dash | -plain              | none     | capture | 1 | empty | ^pbm2wm: unknown option '-plain'; usage: pbm2wm \[pbmfile\]; pbm2wm --help lists the options$ | 1
endless raw, full    | (none)                  | endless:endless_raw | full | 1 | empty | ^pbm2wm: write error: No space left on device$ | 1
endless plain, full  | (none)                  | endless:endless_plain | full | 1 | empty | ^pbm2wm: write error: No space left on device$ | 1
endless raw, pipe closed | (none)              | endless:endless_raw | pipe | 1 | empty | ^pbm2wm: write error | 1
endless plain, pipe closed | (none)            | endless:endless_plain | pipe | 1 | empty | ^pbm2wm: write error | 1
stdin closed         | (none)                  | closed   | capture | 1 | empty | ^pbm2wm: standard input: read error: .+$ | 1
trailing after a batch | trailing_batch.pbm    | none     | capture | 0 | hex:TRAILINGBATCH | empty | 0
stdout full          | ten.pbm                 | none     | full    | 1 | empty | ^pbm2wm: write error: No space left on device$ | 1
stdout closed        | ten.pbm                 | none     | closed  | 1 | empty | ^pbm2wm: write error: Bad file descriptor$ | 1
help to a full disk  | --help                  | none     | full    | 1 | empty | ^pbm2wm: write error: No space left on device$ | 1
TABLE
)

run_table "$cases"
# A directory as standard input: Windows' shell refuses to redirect from
# one, so only a POSIX build meets it.
[[ "$program" == *.exe ]] || run_table "directory on stdin   | (none)                  | folder   | capture | 1 | empty | ^pbm2wm: standard input: is a directory, not a PBM image$ | 1"
run_table "$(other_format_rows pbm2wm 'is ' '; a PBM bitmap is needed \(an image tool can convert it: @see:Converting other images@\)' \
    'not a PBM image \(it starts with neither P1 nor P4\)')"

# The options --help lists are the options the man page lists.
options_of() { grep -oE -- '(^|[ ,(])-{1,2}[a-z]+' | tr -d ' ,(' | sort -u; }
help_options=$("${runner[@]}" "$program" --help | tr -d '\r' | options_of)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$docs/pbm2wm.1.in" | grep '^\.B' |
    sed 's/\\-/-/g' | options_of)
check "--help and the man page list the same options" test "$help_options" = "$page_options"


"${runner[@]}" "$program" '' < ten.pbm > out.bin 2> err.txt
status=$?
tr -d '\r' < err.txt > err.tmp && mv err.tmp err.txt
check "an empty file name is named as such" test "$status $(wc -c < out.bin | tr -d ' ') $(cat err.txt)" = \
    "1 0 pbm2wm: the file name is empty"

# A plain image on a pipe that its writer keeps open after the image: the
# program reads no character past the last pixel, so it finishes while the
# writer waits. Images of no pixel end with their header. Wrong inputs are
# named without waiting.
plain_rows() { printf 'P1\n8 70000\n'; yes 01010101 | head -n 70000; }
no_width() { printf 'P1 0 5\n'; }
no_height() { printf 'P1 3 0\n'; }
held_case "a plain image is converted" plain_rows 0 70014 "" 60
held_case "an image 0 wide ends with its header" no_width 0 14 ""
held_case "an image 0 high ends with its header" no_height 0 14 ""
held_wrong_inputs 'not a PBM image \(it starts with neither P1 nor P4\)' \
    '; a PBM bitmap is needed \(an image tool can convert it: @see:Converting other images@\)' wrong_pbm

# The program's name as the system gives it, however long: messages and
# --version show at most 255 characters of it, its beginning and its end.
# (Under an emulator, the name given is the emulator's.)
if [ ${#runner[@]} -eq 0 ]; then
    long_name=$(repeat x 300)
    (exec -a "$long_name" "$program" --version) > out.bin 2> err.txt
    status=$?
    check "a 300-character program name is shortened to 255 in its middle" \
        test "$status $(cut -d ' ' -f 1 out.bin)" = "0 $(repeat x 126)...$(repeat x 126)"
fi

# Windows: the runtime expands wildcards before the arguments are counted,
# as a shell would. The pattern reaches the program unexpanded here.
if [[ "$program" == *.exe ]]; then
    mkdir one two
    cp ten.pbm one/only.pbm
    cp ten.pbm two/first.pbm
    cp ten_raw.pbm two/second.pbm
    (cd one && "${runner[@]}" "$program" '*.pbm' > ../out.bin 2> ../err.txt)
    check "one wildcard match converts it" test "$? $(hex_of out.bin)" = "0 $ten_wm"
    (cd two && "${runner[@]}" "$program" '*.pbm' > ../out.bin 2> ../err.txt)
    status=$?
    check "two wildcard matches are two arguments" test "$status $(wc -c < out.bin | tr -d ' ')" = "1 0"
    check "two wildcard matches give the usage" grep -q '^pbm2wm: too many arguments (2); usage: pbm2wm \[pbmfile\]' err.txt
    (cd one && "${runner[@]}" "$program" '*.none' > ../out.bin 2> ../err.txt)
    status=$?
    check "a wildcard that matches nothing names no file" \
        test "$status $(tr -d '\r' < err.txt)" = "1 pbm2wm: *.none: No such file or directory"
    # Names outside the code page: the file opens, by name or by a
    # wildcard; a missing one is named, and no other file is converted in
    # its place (the narrow arguments would hold "?" for its letters, and
    # "?" would match "a").
    mkdir outside
    cp ten.pbm "outside/ω日.pbm"
    cp ten_raw.pbm outside/a.pbm
    (cd outside && "${runner[@]}" "$program" "ω日.pbm" > ../out.bin 2> ../err.txt)
    check "a name outside the code page opens" test "$? $(hex_of out.bin)" = "0 $ten_wm"
    (cd outside && "${runner[@]}" "$program" "ω*.pbm" > ../out.bin 2> ../err.txt)
    check "a wildcard matches a name outside the code page" test "$? $(hex_of out.bin)" = "0 $ten_wm"
    (cd outside && "${runner[@]}" "$program" "ω.pbm" > ../out.bin 2> ../err.txt)
    status=$?
    check "a missing name outside the code page is named, and no other file converted" \
        test "$status $(wc -c < out.bin | tr -d ' ') $(tr -d '\r' < err.txt)" = "1 0 pbm2wm: ω.pbm: No such file or directory"
    (cd outside && "${runner[@]}" "$program" "ω日.pbm" a.pbm > ../out.bin 2> ../err.txt)
    check "names outside the code page are counted as they are" grep -q '^pbm2wm: too many arguments (2)' err.txt
fi

# A 32-bit process: a row near the width limit cannot be had, and its
# growth must end in "out of memory" naming the row, not in a crash or a
# wrapped size. Given 256 MiB of address space, it runs out after reading
# about 64 MB of one raw row. (A plain row, a bit a digit, would need a
# gigabyte of digits; it grows through the same code.)
# A 64-bit process given 128 MiB: the same row fails at a step of its
# growth, and the message names the row, not the step (not under the
# sanitizers, whose shadow memory needs more).
if [ ${#runner[@]} -eq 0 ] && [ -z "${PBM2WM_SANITIZED:-}" ] && ! runs_32bit_x86; then
    { printf 'P4\n2147483640 1\n'; repeat '\0' 200000000; } | (ulimit -v 131072 && exec "$program") > out.bin 2> err.txt
    check "a raw row past 128 MiB names the row" \
        test "$? $(hex_of out.bin) $(cat err.txt)" = "1 $(header_only 2147483640 1) pbm2wm: out of memory (a row of 268435455 bytes)"
fi
if runs_32bit_x86; then
    { printf 'P4\n2147483640 1\n'; repeat '\377' 200000000; } | in_256_mib > out.bin 2> err.txt
    status=$?
    check "a raw row past a 32-bit process's memory is out of memory" \
        test "$status $(hex_of out.bin)" = "1 $(header_only 2147483640 1)"
    check "a raw row out of memory names the row" \
        test "$(tr -d '\r' < err.txt)" = "pbm2wm: out of memory (a row of 268435455 bytes)"
fi

shared_rows pbm2wm ten.pbm 'a bitmap is binary data, which would garble it; redirect it to a file or a pipe, as in: pbm2wm image\.pbm > image\.wm'

finish
