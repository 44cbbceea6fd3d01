#!/usr/bin/env bash
# The command-line table's runner, sourced by each program's cases:
#
#   source cli_table.sh PROGRAM [EMULATOR...]
#
# Sets program and runner (every run goes through the emulator, wine or
# qemu, when one is given, so that the same table checks every platform
# build), and makes a scratch folder the working directory of every run.
# run_table takes the table; expected_hex, which the cases file defines,
# expands a name in a hex: column. check counts a command of its own, and
# finish prints the count and gives the status.
set -u
# shellcheck source=../platform/elf_i386.sh
source "$(dirname "${BASH_SOURCE[0]}")/../platform/elf_i386.sh"
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
program_name=$(basename "$1" .exe)
shift
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0
failed=0

# A 32-bit x86 program given 256 MiB of address space, standard streams as
# the caller sets them: under qemu-i386 by its reserved area, natively by a
# limit on virtual memory (the process's own, as a 32-bit process has no
# more than 4 GiB anyway). runs_32bit_x86 says whether the program is one.
runs_32bit_x86() {
    [[ "${runner[*]}" == *qemu-i386* ]] && return 0
    [ ${#runner[@]} -eq 0 ] && is_elf_i386 "$program"
}
in_256_mib() {
    if [[ "${runner[*]}" == *qemu-i386* ]]; then
        QEMU_RESERVED_VA=0x10000000 "${runner[@]}" "$program"
    else
        (ulimit -v 262144 && exec "$program")
    fi
}

repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }  # byte, count
hex_of() { od -An -v -tx1 "$@" | tr -d ' \n'; }      # the hex digits of a file or stdin
hex_repeat() { repeat "$1" "$2" | hex_of; }           # byte, count

regex_quote() { printf '%s' "$1" | sed 's/[][\.*^$()+?{}]/\\&/g'; }  # a text, matched as it stands
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

# Every run is bounded: a program that keeps reading after its output has
# failed fails its case instead of hanging the table.
run_timeout=${CLI_RUN_TIMEOUT:-120}

run() {  # stdin_spec out_spec arguments...
    local stdin_spec=$1 out_spec=$2
    shift 2
    local command=(timeout "$run_timeout" "${runner[@]}" "$program" "$@")
    case "$stdin_spec" in
        none)      run_to "$out_spec" "${command[@]}" < /dev/null ;;
        closed)    run_to "$out_spec" "${command[@]}" <&- ;;
        endless:*) "${stdin_spec#endless:}" | run_to "$out_spec" "${command[@]}"; return "${PIPESTATUS[1]}" ;;
        *)         run_to "$out_spec" "${command[@]}" < "$stdin_spec" ;;
    esac
}

run_to() {  # out_spec command...
    local out_spec=$1
    shift
    case "$out_spec" in
        capture) "$@" > out.bin 2> err.txt ;;
        full)    "$@" > /dev/full 2> err.txt ;;
        closed)  "$@" >&- 2> err.txt ;;
        # A pipe whose reader is gone, with SIGPIPE ignored: every write
        # fails (EPIPE), and the program must stop at the first.
        pipe)    (trap '' PIPE; exec "$@") 2> err.txt | true; return "${PIPESTATUS[0]}" ;;
        *) echo "bad case: $out_spec"; return 99 ;;
    esac
}

# Where messages send the user to read more: "@see:SECTION@" in a stderr
# column stands for the pointer as this build words it (README.txt on
# Windows; the man page and the README, by its installed path in the
# Debian package's build, elsewhere).
if [[ "$program" == *.exe ]]; then
    docs_place='README\.txt'
else
    docs_place='pbm2wm\(1\) or (the README|/usr/share/doc/pbm2wm/README\.md\.gz)'
fi
expand_see() {
    local text=$1 out="" section
    while [[ $text == *@see:*@* ]]; do
        out+=${text%%@see:*}
        text=${text#*@see:}
        section=${text%%@*}
        text=${text#*@}
        out+="see \"$section\" in $docs_place"
    done
    printf '%s' "$out$text"
}

# A name in a hex: column stands for what the cases file's expected_hex
# gives for it; by default the column is the hex itself.
expected_hex() { printf '%s' "$1"; }

# One case a line, columns parted by "|": name | arguments ("(none)" for
# none; "-" is passed as it is) | stdin (a file, none, closed, or
# endless:FUNCTION, a function of the cases file that writes forever) |
# stdout goes to (capture, full, closed, pipe: a pipe that is closed) |
# status | stdout (hex:DIGITS or hex:NAME, re:REGEX, empty) | stderr (a
# regex, or empty) | the number of stderr lines.
run_table() {
    while IFS='|' read -r name arguments stdin_spec out_spec status stdout_expect stderr_expect stderr_lines; do
        name=$(trim "$name"); arguments=$(trim "$arguments"); stdin_spec=$(trim "$stdin_spec")
        out_spec=$(trim "$out_spec"); status=$(trim "$status"); stdout_expect=$(trim "$stdout_expect")
        stderr_expect=$(expand_see "$(trim "$stderr_expect")"); stderr_lines=$(trim "$stderr_lines")
        [ "$arguments" = "(none)" ] && arguments=""
        : > out.bin
        # shellcheck disable=SC2086 # the arguments are words without spaces
        run "$stdin_spec" "$out_spec" $arguments
        got_status=$?
        # Wine, now and then, ends a process with status 1 before the
        # program has written a byte; the program itself never fails
        # without a message. Such a run, under Wine only, is run once more,
        # and said so: a program at fault fails the second run too.
        if [[ "${runner[*]}" == *wine* ]] && [ "$got_status" = 1 ] && [ ! -s err.txt ] && [ ! -s out.bin ]; then
            echo "retried under Wine: $name (status 1, no output, no message)"
            : > out.bin
            # shellcheck disable=SC2086
            run "$stdin_spec" "$out_spec" $arguments
            got_status=$?
        fi
        # Standard error stays a text stream, which ends lines with CR LF on
        # Windows; the messages are the same.
        tr -d '\r' < err.txt > err.tmp && mv err.tmp err.txt
        got_hex=$(hex_of out.bin)
        problems=()
        [ "$got_status" = "$status" ] || problems+=("status $got_status, expected $status")
        case "$stdout_expect" in
            empty) [ -s out.bin ] && problems+=("stdout not empty: ${got_hex:0:80}") ;;
            re:*) grep -Eq -- "${stdout_expect#re:}" out.bin || problems+=("stdout does not match ${stdout_expect#re:}") ;;
            hex:*)
                expected=$(expected_hex "${stdout_expect#hex:}")
                [ "$got_hex" = "$expected" ] || problems+=("stdout ${got_hex:0:80}, expected ${expected:0:80}") ;;
        esac
        if [ "$stderr_expect" = empty ]; then
            [ -s err.txt ] && problems+=("stderr not empty: $(head -c 200 err.txt)")
        else
            grep -Eq -- "$stderr_expect" err.txt || problems+=("stderr does not match $stderr_expect: $(head -c 200 err.txt)")
        fi
        got_lines=$(wc -l < err.txt | tr -d ' ')
        [ "$got_lines" = "$stderr_lines" ] || problems+=("stderr has $got_lines lines, expected $stderr_lines")
        if [ ${#problems[@]} -eq 0 ]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
        fi
    done <<< "$1"
}

# Runs the program with standard output and error on a terminal (a pty,
# through script(1)), standard input from the file given first: its status,
# and what the terminal showed in tty.txt, without the pty's CRs. Where
# terminal_redirect is set ("> out.bin", "2> err.txt"), it redirects one
# of them away from the terminal.
on_terminal() {  # stdin file, arguments...
    local stdin_file=$1 command status
    shift
    # The input is redirected inside: what script(1) reads itself it types
    # into the terminal.
    printf -v command '%q ' timeout "$run_timeout" "${runner[@]}" "$program" "$@"
    printf -v command '%s < %q %s' "$command" "$stdin_file" "${terminal_redirect:-}"
    script -qec "$command" /dev/null < /dev/null > tty.txt 2>&1
    status=$?
    tr -d '\r' < tty.txt > tty.tmp && mv tty.tmp tty.txt
    return "$status"
}
# A terminal case: name, stdin file, the status, a regex that a line the
# terminal showed must match, and how many lines it showed; then the
# arguments.
terminal_case() {
    local name=$1 stdin_file=$2 status=$3 shown=$4 lines=$5 got
    shift 5
    on_terminal "$stdin_file" "$@"
    got=$?
    if [ "$got" = "$status" ] && grep -Eq -- "$shown" tty.txt && [ "$(wc -l < tty.txt | tr -d ' ')" = "$lines" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name: status $got, expected $status; the terminal showed: $(head -c 300 tty.txt)"
    fi
}

# A pipe that its writer holds open after what it wrote, as a producer
# that waits for the output would: the program must finish, or fail, from
# what it has, without waiting for the end of its input. The run's timeout
# is the only clock here; the writer holds for much longer.
mkfifo held.fifo
held_case() {  # name, a function that writes the input, status, output length, message regex, timeout
    local name=$1 producer=$2 status=$3 length=$4 message limit=${6:-20}
    message=$(expand_see "$5")
    { "$producer"; exec sleep 300; } > held.fifo &
    local writer=$!
    timeout "$limit" "${runner[@]}" "$program" < held.fifo > out.bin 2> err.txt
    local got=$?
    kill "$writer" 2> /dev/null
    wait "$writer" 2> /dev/null
    tr -d '\r' < err.txt > err.tmp && mv err.tmp err.txt
    if [ "$got $(wc -c < out.bin | tr -d ' ')" = "$status $length" ] &&
       { [ -z "$message" ] && [ ! -s err.txt ] || grep -Eq -- "$message" err.txt; }; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL on a pipe held open, $name: status $got, $(wc -c < out.bin | tr -d ' ') bytes out; $(head -c 200 err.txt)"
    fi
}

# Inputs that no format matches, or that a format other than the
# program's own matches, named at once on a pipe held open: each writer
# function, then the message after "NAME: standard input: ".
wrong_x() { printf 'X'; }
wrong_xy() { printf 'XY\n'; }
wrong_hi() { printf 'hi\n'; }
wrong_pgm() { printf 'P2 1 1\n'; }
wrong_pam() { printf 'P7\n'; }
wrong_define() { printf '#define VERSION 2\n'; }
# A BMP's first 15 bytes, the DIB header's size already none of its kinds.
wrong_bmp_dib() { printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000\051'; }
wrong_svgx() { printf '<svgx'; }
wrong_doctype() { printf '<!DOCTYPE html'; }
wrong_gzip() { printf '\037\213\000'; }
wrong_ico() { printf '\000\000\001\000\000\000'; }
# Other formats' shortest starts, each named as soon as it is whole.
held_svg() { printf '<svg '; }
held_declared_svg() { printf '<?xml version="1.0"?>\n<!DOCTYPE svg '; }
held_xml() { printf '<?xml version="1.0"?>\n<h'; }
held_gzip() { printf '\037\213\010'; }
held_ico() { printf '\000\000\001\000\001\000\020\020\000\000'; }
held_cur() { printf '\000\000\002\000\001\000\020\020\000\000'; }
held_xpm() { printf '/* XPM */'; }
held_other_formats='held_svg | an SVG image
held_declared_svg | an SVG image
held_xml | an XML file, perhaps an SVG image
held_gzip | a gzip-compressed file (a compressed document, or an .svgz image)
held_ico | an ICO (Windows icon) image
held_cur | a CUR (Windows cursor) image
held_xpm | an XPM image'
wrong_pbm() { printf 'P1 1 1\n1'; }
wrong_wm() { printf '\361\000\100\273\000\000\000\001\000\000\000\001\000\001\177'; }
held_wrong_inputs() {  # not-own message, other-format suffix, the own format's writer
    local none=$1 suffix=$2 own=$3 each
    for each in wrong_x wrong_xy wrong_hi wrong_define wrong_bmp_dib wrong_svgx wrong_doctype wrong_gzip wrong_ico; do
        held_case "$each" "$each" 1 0 "^$program_name: standard input: $none\$"
    done
    local description
    while IFS='|' read -r each description; do
        each=$(trim "$each")
        held_case "$each" "$each" 1 0 "^$program_name: standard input: is $(regex_quote "$(trim "$description")")$suffix\$"
    done <<< "$held_other_formats"
    held_case wrong_pgm wrong_pgm 1 0 "^$program_name: standard input: is a PGM \(graymap\) image$suffix\$"
    held_case wrong_pam wrong_pam 1 0 "^$program_name: standard input: is a PAM image$suffix\$"
    [ "$own" = wrong_pbm ] || held_case wrong_pbm wrong_pbm 1 0 "^$program_name: standard input: is a PBM image"
    [ "$own" = wrong_wm ] || held_case wrong_wm wrong_wm 1 0 "^$program_name: standard input: is a CMU window manager bitmap"
}

# Rows both programs share: --help's last lines, binary output refused on a
# terminal, and names from outside shown on one line. Given the program's
# name, an input it converts, and the regex of the terminal's refusal.
shared_rows() {  # name, good input, refusal
    local name=$1 good=$2 refusal=$3 manual="More: man $1"
    [[ "$program" == *.exe ]] && manual="More: README.txt, beside the program."
    "${runner[@]}" "$program" --help < /dev/null 2> /dev/null | tr -d '\r' > help_all.txt
    tail -n 3 help_all.txt > help_end.txt
    check "--help ends with an example and where to read more" \
        test "$(sed -n 1p help_end.txt)|$(sed -n 3p help_end.txt)" = "|$manual" -a \
        "$(sed -n 2p help_end.txt | grep -c "^Example: $name [a-z]*\.[a-z]* > [a-z]*\.[a-z]*$")" = 1

    # Standard output's close fails (a preloaded fclose, where the build
    # has one): a conversion and the answers fail like any write.
    if [ -n "${PBM2WM_CLOSE_FAILS:-}" ]; then
        local each
        for each in "$good" --help --version; do
            # ASan wants its runtime first among the preloads; it is in
            # the program, which is first anyway.
            LD_PRELOAD=$PBM2WM_CLOSE_FAILS ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
                "$program" "$each" < /dev/null > out.bin 2> err.txt
            check "standard output's failing close fails the run: $each" \
                test "$? $(cat err.txt)" = "1 $name: write error: Input/output error"
        done
    fi

    # A long name or option word is shortened in its middle, so that the
    # reason ends the line; C1 controls are escaped.
    local long_path
    long_path=$(printf "$(repeat d 200)/%s" 1 2 3 4 5)/missing.$(repeat e 100)
    shown_and_reason "a long file name is shortened in its middle" 1 \
        "$name: $(regex_quote "${long_path:0:254}...${long_path: -254}"): [A-Za-z ]+\$" "$long_path"
    shown_and_reason "a long option word is shortened in its middle" 1 \
        "$name: unknown option '-$(repeat o 253)\.\.\.$(repeat o 254)'; usage: $name [^;]*; $name --help lists the options\$" \
        "-$(repeat o 1000)"
    shown_and_reason "UTF-8's C1 controls are escaped" 1 \
        "$name: nel\\\\xC2\\\\x85csi\\\\xC2\\\\x9B\\.x: No such file or directory\$" $'nel\xc2\x85csi\xc2\x9b.x'
    # Bytes of no UTF-8 character by their values, U+FFFD as itself: no two
    # names look alike. (Windows takes names as UTF-16: none has such bytes.)
    if [[ "${runner[*]}" != *wine* ]]; then
        shown_and_reason "bytes of no UTF-8 character are shown by their values" 1 \
            "$name: a\\\\x80b\\\\x9Bc\\\\xC2: No such file or directory\$" $'a\x80b\x9bc\xc2'
        shown_and_reason "U+FFFD is shown as itself" 1 "$name: a"$'\xef\xbf\xbd'": No such file or directory\$" $'a\xef\xbf\xbd'
    fi
    # A name with blanks typed without quotes: the words, joined by single
    # blanks, name a file.
    local spaced="my terminal copy.${good##*.}"
    cp "$good" "$spaced"
    shown_and_reason "too many arguments that name a file together: put its name in quotes" 1 \
        "$name: too many arguments \(3\) \(a file named \"$(regex_quote "$spaced")\" exists: put its name in quotes\); usage: $name " \
        $spaced

    # Windows names cannot hold control characters; there a console, not a
    # pty, is the terminal (the library's unit test covers its decision).
    [[ "$program" == *.exe ]] && return
    printf 'XY\n' > $'back\\slash\tand copy.x'
    shown_and_reason "the quoting hint shows the name escaped" 1 \
        "$name: too many arguments \(2\) \(a file named \"back\\\\\\\\slash\\\\tand copy\\.x\" exists: put its name in quotes\); " \
        $'back\\slash\tand' copy.x
    shown_and_reason "an option word that looks like a file is escaped in the hints too" 1 \
        "$name: unknown option '-a\\\\nb\\.x'; usage: $name [^;]* \(a file whose name starts with \"-\": $name -- -a\\\\nb\\.x, or $name \\./-a\\\\nb\\.x\\); $name --help lists the options\$" \
        $'-a\nb.x'
    printf 'XY\n' > $'\001'
    shown_and_reason "a name of one control character keeps its escape in later messages" 1 "$name: \\\\x01: " $'\001'
    locked_directory_row
    run_to capture timeout "$run_timeout" "${runner[@]}" "$program" $'new\nline\ttab\001\177\\é.x' < /dev/null
    check "a file name's control characters and backslashes are escaped: one line" \
        test "$? $(tr -d '\r' < err.txt)" = "1 $name: new\\nline\\ttab\\x01\\x7F\\\\é.x: No such file or directory"
    printf 'XY\n' > $'odd\rname'
    run_to capture timeout "$run_timeout" "${runner[@]}" "$program" $'odd\rname' < /dev/null
    check "a stream's name keeps its escapes in later messages" grep -q "^$name: odd\\\\x0Dname: " err.txt
    run_to capture timeout "$run_timeout" "${runner[@]}" "$program" $'-\n' < /dev/null
    check "an unknown option's control characters are escaped" \
        test "$(wc -l < err.txt | tr -d ' ') $(head -c 30 err.txt)" = "1 $name: unknown option '-\\n'; "

    if ! command -v script > /dev/null; then
        echo "script(1) is not installed: the terminal rows are not run (Debian: apt-get install bsdutils)"
        failed=$((failed + 1))
        return
    fi
    terminal_case "binary output on a terminal is refused" "$good" 1 "^$name: standard output is a terminal; $refusal$" 1 "$good"
    terminal_case "from standard input too" "$good" 1 "^$name: standard output is a terminal; " 1
    terminal_case "the terminal is checked before the input is opened" "$good" 1 "^$name: standard output is a terminal; " 1 missing.file
    terminal_case "the command line is checked before the terminal" "$good" 1 "^$name: too many arguments \(2\)" 1 "$good" "$good"
    terminal_case "help goes to a terminal" "$good" 0 "^Example: " "$(wc -l < help_all.txt | tr -d ' ')" --help
    # The check looks at standard output alone.
    : > out.bin
    terminal_redirect='> out.bin' on_terminal "$good" "$good"
    check "standard output redirected, standard error on a terminal: converted" \
        test "$? $(wc -l < tty.txt | tr -d ' ')" = "0 0" -a -s out.bin
    : > err.txt
    terminal_redirect='2> err.txt' on_terminal "$good" "$good"
    check "standard error redirected, standard output on a terminal: refused" \
        test "$? $(wc -l < tty.txt | tr -d ' ') $(grep -c "^$name: standard output is a terminal; " err.txt)" = "1 0 1"
}

# A directory that its user may not read is named as a directory all the
# same (not "Permission denied"). Root reads any, so as root the program
# runs as nobody (setpriv), from a copy that nobody may run, in a scratch
# folder nobody may enter. Native runs only: an emulator's user is its own.
locked_directory_row() {
    [ ${#runner[@]} -eq 0 ] || return
    mkdir locked && chmod 000 locked
    local as_user=() copy=$program
    if [ "$(id -u)" = 0 ]; then
        if ! command -v setpriv > /dev/null; then
            echo "setpriv(1) is not installed: a locked directory is not tried as a user (Debian: apt-get install util-linux)"
            return
        fi
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod 755 .
        copy=bin/$(basename "$program")
        mkdir -p bin && cp "$program" "$copy" && chmod 755 bin "$copy"
    fi
    run_to capture "${as_user[@]}" "$copy" locked < /dev/null
    check "a directory its user may not read is named as a directory" \
        test "$? $(grep -c "^$program_name: locked: is a directory, not [a-zA-Z ]*\$" err.txt)" = "1 1"
}

# A run that fails with one line: name, status, the line's regex (matched
# whole), then the arguments.
shown_and_reason() {
    local what=$1 status=$2 line=$3 got
    shift 3
    run_to capture timeout "$run_timeout" "${runner[@]}" "$program" "$@" < /dev/null
    got=$?
    tr -d '\r' < err.txt > err.tmp && mv err.tmp err.txt
    check "$what" test "$got $(wc -l < err.txt | tr -d ' ')" = "$status 1" -a "$(grep -cE -- "^$line" err.txt)" = 1
}

check() {  # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
