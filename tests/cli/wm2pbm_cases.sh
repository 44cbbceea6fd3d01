#!/usr/bin/env bash
# wm2pbm's command line, case by case: arguments, standard input and output,
# exit status and messages, against the program as built.
#
#   wm2pbm_cases.sh PROGRAM [EMULATOR...]

# shellcheck source=cli_table.sh
# The man pages and the tables' files, found before the table moves to its
# scratch folder.
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
tables=$(cd "$(dirname "$0")" && pwd)
source "$tables/cli_table.sh" "$@"
# shellcheck source=other_formats.sh
source "$tables/other_formats.sh"

from_hex() { printf "$(printf '%s' "$1" | sed 's/../\\x&/g')"; }
wm_header() { printf 'f10040bb%08x%08x%04x' "$1" "$2" "${3:-1}"; }  # width height [depth]
pbm_header() { printf '%s\n%d %d\n' "$1" "$2" "$3" | hex_of; }       # magic width height

# The 10 x 3 example: a white row, a black row, and a row that alternates
# starting with black; the same with its fill bits black, and with bytes
# after its last row.
from_hex "$(wm_header 10 3)ffff003f557f" > ten.wm
from_hex "$(wm_header 10 3)ffc00000557f" > ten_fill_black.wm
{ cat ten.wm; printf 'trailing bytes'; } > ten_trailing.wm
ten_raw="$(pbm_header P4 10 3)0000ffc0aa80"
ten_plain=$(printf 'P1\n10 3\n0000000000\n1111111111\n1010101010\n' | hex_of)
cp ten.wm ./-dash.wm
mkdir folder
# Rasters holding LF, CR and ^Z, whose inverse is 0A, 0D and 1A too.
from_hex "$(wm_header 8 6)f5f2e50a0d1a" > control.wm
control_raw="$(pbm_header P4 8 6)0a0d1af5f2e5"
from_hex "$(wm_header 0 2147483647)" > zero_width_tall.wm
# Headers at fault: each must leave standard output empty.
: > empty.wm
from_hex "f10040bb0000000a0000" > short_header.wm
from_hex "f100" > cut_magic.wm
printf 'hi\n' > hi.txt
printf 'P1\n' > p1_alone.pbm
printf 'P4\n8 1\n\001' > image.pbm
from_hex "bb4000f10a000000030000000100ffff003f557f" > swapped.wm
from_hex "$(wm_header 10 3 8)" > depth8.wm
from_hex "$(wm_header 10 3 256)ffff003f557f" > depth_swapped.wm
from_hex "$(wm_header 4294967295 3)" > negative_width.wm
from_hex "$(wm_header 10 4294967294)" > negative_height.wm
from_hex "$(wm_header 2147483641 1)" > wide_width.wm
# Rasters cut at the start of a row and in its middle, narrow and wider than
# the read buffer: the PBM header and every whole row, nothing of the cut one.
from_hex "$(wm_header 16 2)fefd01" > cut_mid.wm
from_hex "$(wm_header 16 3)fefd" > cut_row_start.wm
{ from_hex "$(wm_header 600000 3)"; repeat '\377' 75000; repeat '\0' 30000; } > cut_wide.wm
from_hex "$(wm_header 2000000000 1)01" > huge_width.wm

printf 'P1\n4 1\n0101\n' > plain.pbm
printf '\357\273\277P4\n8 1\n\001' > marked.pbm
printf 'P4# c\n8 1\n\001' > commented.pbm
printf 'P4x\n8 1\n\001' > p4x.bin
# A single row whose fill bits are black: the PBM has them 0.
from_hex "$(wm_header 10 1)ffc0" > last_fill_black.wm
# More rows than one read takes, then bytes after the image.
{ from_hex "$(wm_header 8 70000)"; repeat '\125' 70000; printf 'TRAILING'; } > trailing_batch.wm
# Images with no end, for outputs that fail: the run must stop at the
# first failed write, not read on.
endless_bitmap() { from_hex "$(wm_header 800 2147483647)"; cat /dev/zero; }

expected_hex() {
    case "$1" in
        TENRAW) printf '%s' "$ten_raw" ;;
        TENPLAIN) printf '%s' "$ten_plain" ;;
        CONTROL) printf '%s' "$control_raw" ;;
        ZEROTALL) pbm_header P4 0 2147483647 ;;
        CUTMID) pbm_header P4 16 2; printf '0102' ;;
        CUTSTART) pbm_header P4 16 3; printf '0102' ;;
        CUTPLAIN) printf 'P1\n16 2\n0000000100000010\n' | hex_of ;;
        CUTWIDE) pbm_header P4 600000 3; hex_repeat '\0' 75000 ;;
        HUGE) pbm_header P4 2000000000 1 ;;
        LASTFILL) pbm_header P4 10 1; printf '0000' ;;
        TRAILINGBATCH) pbm_header P4 8 70000; hex_repeat '\252' 70000 ;;
        *) printf '%s' "$1" ;;
    esac
}

cases=$(cat <<'TABLE'
named file           | ten.wm                  | image.pbm | capture | 0 | hex:TENRAW        | empty | 0
stdin                | (none)                  | ten.wm   | capture | 0 | hex:TENRAW         | empty | 0
dash is stdin        | -                       | ten.wm   | capture | 0 | hex:TENRAW         | empty | 0
plain                | --plain ten.wm          | none     | capture | 0 | hex:TENPLAIN       | empty | 0
plain after the file | ten.wm --plain          | none     | capture | 0 | hex:TENPLAIN       | empty | 0
after --             | -- -dash.wm             | none     | capture | 0 | hex:TENRAW         | empty | 0
fill bits ignored    | ten_fill_black.wm       | none     | capture | 0 | hex:TENRAW         | empty | 0
trailing bytes ignored | ten_trailing.wm       | none     | capture | 0 | hex:TENRAW         | empty | 0
control bytes        | control.wm              | none     | capture | 0 | hex:CONTROL        | empty | 0
control via stdin    | (none)                  | control.wm | capture | 0 | hex:CONTROL      | empty | 0
zero width, tall     | zero_width_tall.wm      | none     | capture | 0 | hex:ZEROTALL       | empty | 0
two arguments        | ten.wm ten.wm           | none     | capture | 1 | empty | ^wm2pbm: too many arguments \(2\); usage: wm2pbm \[--plain\] \[wmfile\]; it converts one file a run \(to convert many, @see:Converting many files@\)$ | 1
plain and two dashes | --plain - -             | ten.wm   | capture | 1 | empty | ^wm2pbm: too many arguments \(2\); usage: wm2pbm \[--plain\] \[wmfile\]; it converts one file a run \(to convert many, @see:Converting many files@\)$ | 1
depth bytes swapped  | depth_swapped.wm        | none     | capture | 1 | empty | ^wm2pbm: depth_swapped\.wm: bitmap depth with its bytes swapped \(01 00\), as a little-endian writer leaves it; the format is big-endian$ | 1
help                 | --help                  | none     | capture | 0 | re:^usage: wm2pbm \[--plain\] \[wmfile\] | empty | 0
version              | --version               | none     | capture | 0 | re:^wm2pbm [0-9]+\.[0-9]+ | empty | 0
unknown option       | --raw                   | none     | capture | 1 | empty | ^wm2pbm: unknown option '--raw'; usage: wm2pbm \[--plain\] \[wmfile\]; wm2pbm --help lists the options$ | 1
an output option     | -o icon.wm              | none     | capture | 1 | empty | ^wm2pbm: unknown option '-o': the output always goes to standard output, redirected as in: wm2pbm image\.wm > image\.pbm; wm2pbm --help lists the options$ | 1
an output option, long | --output icon.wm        | none     | capture | 1 | empty | ^wm2pbm: unknown option '--output': the output always goes to standard output, redirected as in: wm2pbm image\.wm > image\.pbm; wm2pbm --help lists the options$ | 1
an output option with its value | --output=icon.wm        | none     | capture | 1 | empty | ^wm2pbm: unknown option '--output=icon\.wm': the output always goes to standard output, redirected as in: wm2pbm image\.wm > image\.pbm; wm2pbm --help lists the options$ | 1
missing file         | missing.wm              | none     | capture | 1 | empty | ^wm2pbm: missing\.wm: .+ | 1
directory            | folder                  | none     | capture | 1 | empty | ^wm2pbm: folder: is a directory, not a CMU window manager bitmap$ | 1
empty input          | (none)                  | empty.wm | capture | 1 | empty | ^wm2pbm: standard input: input is empty, not a CMU window manager bitmap$ | 1
magic cut short      | cut_magic.wm            | none     | capture | 1 | empty | ^wm2pbm: cut_magic\.wm: bitmap header is truncated$ | 1
short, not a magic   | hi.txt                  | none     | capture | 1 | empty | ^wm2pbm: hi\.txt: not a CMU window manager bitmap \(it does not start with F1 00 40 BB\)$ | 1
short PBM magic      | (none)                  | p1_alone.pbm | capture | 1 | empty | ^wm2pbm: standard input: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one$ | 1
short header         | short_header.wm         | none     | capture | 1 | empty | ^wm2pbm: short_header\.wm: bitmap header is truncated$ | 1
PBM behind a byte-order mark | marked.pbm      | none     | capture | 1 | empty | ^wm2pbm: marked\.pbm: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one$ | 1
plain, its beginning | -p ten.wm               | none     | capture | 0 | hex:TENPLAIN       | empty | 0
plain, a longer one  | --pla ten.wm            | none     | capture | 0 | hex:TENPLAIN       | empty | 0
version, its beginning | -vers                 | none     | capture | 0 | re:^wm2pbm [0-9]+\.[0-9]+ | empty | 0
help, its beginning  | -he                     | none     | capture | 0 | re:^usage: wm2pbm \[--plain\] \[wmfile\] | empty | 0
past the option's name | --plains ten.wm       | none     | capture | 1 | empty | ^wm2pbm: unknown option '--plains'; usage: wm2pbm \[--plain\] \[wmfile\]; wm2pbm --help lists the options$ | 1
PBM given by mistake | image.pbm               | none     | capture | 1 | empty | ^wm2pbm: image\.pbm: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one$ | 1
plain, one dash      | -plain ten.wm           | none     | capture | 0 | hex:TENPLAIN       | empty | 0
help, one dash       | -help                   | none     | capture | 0 | re:^usage: wm2pbm \[--plain\] \[wmfile\] | empty | 0
version, one dash    | -version                | none     | capture | 0 | re:^wm2pbm [0-9]+\.[0-9]+ | empty | 0
dash after --        | --plain -- -            | ten.wm   | capture | 0 | hex:TENPLAIN       | empty | 0
endless, full        | (none)                  | endless:endless_bitmap | full | 1 | empty | ^wm2pbm: write error: No space left on device$ | 1
endless plain, full  | --plain                 | endless:endless_bitmap | full | 1 | empty | ^wm2pbm: write error: No space left on device$ | 1
endless, pipe closed | (none)                  | endless:endless_bitmap | pipe | 1 | empty | ^wm2pbm: write error | 1
endless plain, pipe closed | --plain           | endless:endless_bitmap | pipe | 1 | empty | ^wm2pbm: write error | 1
byte-swapped         | swapped.wm              | none     | capture | 1 | empty | ^wm2pbm: swapped\.wm: a CMU window manager bitmap with its bytes swapped | 1
depth 8              | depth8.wm               | none     | capture | 1 | empty | ^wm2pbm: depth8\.wm: bitmap depth is 8; only depth 1 | 1
negative width       | negative_width.wm       | none     | capture | 1 | empty | ^wm2pbm: negative_width\.wm: negative width in the bitmap header$ | 1
negative height      | negative_height.wm      | none     | capture | 1 | empty | ^wm2pbm: negative_height\.wm: negative height in the bitmap header$ | 1
width past PBM's limit | wide_width.wm         | none     | capture | 1 | empty | ^wm2pbm: wide_width\.wm: width is too large for a PBM image \(at most 2147483640\)$ | 1
cut mid-row          | cut_mid.wm              | none     | capture | 1 | hex:CUTMID | ^wm2pbm: cut_mid\.wm: image data ends early, in row 2 of 2$ | 1
cut at row start     | (none)                  | cut_row_start.wm | capture | 1 | hex:CUTSTART | ^wm2pbm: standard input: image data ends early, in row 2 of 3$ | 1
plain, cut           | --plain cut_mid.wm      | none     | capture | 1 | hex:CUTPLAIN | ^wm2pbm: cut_mid\.wm: image data ends early, in row 2 of 2$ | 1
wide, cut            | cut_wide.wm             | none     | capture | 1 | hex:CUTWIDE | ^wm2pbm: cut_wide\.wm: image data ends early, in row 2 of 3$ | 1
huge width, tiny file | huge_width.wm          | none     | capture | 1 | hex:HUGE | ^wm2pbm: huge_width\.wm: image data ends early, in row 1 of 1$ | 1
stdin closed         | (none)                  | closed   | capture | 1 | empty | ^wm2pbm: standard input: read error: .+$ | 1
plain PBM by mistake | plain.pbm               | none     | capture | 1 | empty | ^wm2pbm: plain\.pbm: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one$ | 1
PBM, comment after magic | commented.pbm       | none     | capture | 1 | empty | ^wm2pbm: commented\.pbm: is a PBM image, not a CMU window manager bitmap; pbm2wm converts it to one$ | 1
P4 and a letter      | p4x.bin                 | none     | capture | 1 | empty | ^wm2pbm: p4x\.bin: not a CMU window manager bitmap \(it does not start with F1 00 40 BB\)$ | 1
last row's fill bits | last_fill_black.wm      | none     | capture | 0 | hex:LASTFILL | empty | 0
trailing after a batch | trailing_batch.wm     | none     | capture | 0 | hex:TRAILINGBATCH | empty | 0
stdout full          | ten.wm                  | none     | full    | 1 | empty | ^wm2pbm: write error: No space left on device$ | 1
stdout closed        | ten.wm                  | none     | closed  | 1 | empty | ^wm2pbm: write error: Bad file descriptor$ | 1
TABLE
)
run_table "$cases"
# A directory as standard input: Windows' shell refuses to redirect from
# one, so only a POSIX build meets it.
[[ "$program" == *.exe ]] || run_table "directory on stdin   | (none)                  | folder   | capture | 1 | empty | ^wm2pbm: standard input: is a directory, not a CMU window manager bitmap$ | 1"
run_table "$(other_format_rows wm2pbm 'is ' ', not a CMU window manager bitmap \(an image tool can convert it: @see:Converting other images@\)' \
    'not a CMU window manager bitmap \(it does not start with F1 00 40 BB\)')"

# The options --help lists are the options the man page lists.
options_of() { grep -oE -- '(^|[ ,(])-{1,2}[a-z]+' | tr -d ' ,(' | sort -u; }
help_options=$("${runner[@]}" "$program" --help | tr -d '\r' | options_of)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$docs/wm2pbm.1.in" | grep '^\.B' |
    sed 's/\\-/-/g' | options_of)
check "--help and the man page list the same options" test "$help_options" = "$page_options"

# A 32-bit process: a row near the width limit (268 MB packed) outgrows the
# 256 MiB of address space it is given, and must end in "out of
# memory" after the PBM header, not in a crash or a wrapped size.
if runs_32bit_x86; then
    { from_hex "$(wm_header 2147483640 1)"; repeat '\0' 200000000; } | in_256_mib > out.bin 2> err.txt
    check "a row past a 32-bit process's memory is out of memory" \
        test "$? $(hex_of out.bin)" = "1 $(pbm_header P4 2147483640 1)"
    check "a row out of memory names the row" \
        test "$(tr -d '\r' < err.txt)" = "wm2pbm: out of memory (a row of 268435455 bytes)"
fi

# Windows: the runtime expands wildcards before the arguments are counted.
if [[ "$program" == *.exe ]]; then
    mkdir one
    cp ten.wm one/only.wm
    (cd one && "${runner[@]}" "$program" '*.wm' > ../out.bin 2> ../err.txt)
    check "one wildcard match converts it" test "$? $(hex_of out.bin)" = "0 $ten_raw"
fi

# Wrong inputs on a pipe held open are named without waiting.
held_wrong_inputs 'not a CMU window manager bitmap \(it does not start with F1 00 40 BB\)' \
    ', not a CMU window manager bitmap \(an image tool can convert it: @see:Converting other images@\)' wrong_wm

shared_rows wm2pbm ten.wm 'raw PBM is binary data, which would garble it; redirect it to a file or a pipe, as in: wm2pbm image\.wm > image\.pbm, or give --plain for digits'
# Plain PBM is text, and goes to a terminal as it is.
[[ "$program" == *.exe ]] || terminal_case "plain PBM goes to a terminal" ten.wm 0 '^1010101010$' 5 --plain ten.wm

# Windows: a name outside the code page opens (the arguments are taken
# as UTF-16).
if [[ "$program" == *.exe ]]; then
    cp ten.wm "ω日.wm"
    "${runner[@]}" "$program" "ω日.wm" > out.bin 2> err.txt
    check "a name outside the code page opens" test "$? $(hex_of out.bin)" = "0 $ten_raw"
fi

finish
