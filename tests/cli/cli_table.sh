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
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0
failed=0

repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }  # byte, count
hex_of() { od -An -v -tx1 "$@" | tr -d ' \n'; }      # the hex digits of a file or stdin
hex_repeat() { repeat "$1" "$2" | hex_of; }           # byte, count

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

run() {  # stdin_spec out_spec arguments...
    local stdin_spec=$1 out_spec=$2
    shift 2
    local command=("${runner[@]}" "$program" "$@")
    case "$stdin_spec:$out_spec" in
        none:capture)   "${command[@]}" < /dev/null > out.bin 2> err.txt ;;
        none:full)      "${command[@]}" < /dev/null > /dev/full 2> err.txt ;;
        none:closed)    "${command[@]}" < /dev/null >&- 2> err.txt ;;
        closed:capture) "${command[@]}" <&- > out.bin 2> err.txt ;;
        *:capture)      "${command[@]}" < "$stdin_spec" > out.bin 2> err.txt ;;
        *) echo "bad case: $stdin_spec $out_spec"; return 99 ;;
    esac
}

# A name in a hex: column stands for what the cases file's expected_hex
# gives for it; by default the column is the hex itself.
expected_hex() { printf '%s' "$1"; }

# One case a line, columns parted by "|": name | arguments ("-" for none) |
# stdin (a file, none, closed) | stdout goes to (capture, full, closed) |
# status | stdout (hex:DIGITS or hex:NAME, re:REGEX, empty) |
# stderr (a regex, or empty) | the number of stderr lines.
run_table() {
    while IFS='|' read -r name arguments stdin_spec out_spec status stdout_expect stderr_expect stderr_lines; do
        name=$(trim "$name"); arguments=$(trim "$arguments"); stdin_spec=$(trim "$stdin_spec")
        out_spec=$(trim "$out_spec"); status=$(trim "$status"); stdout_expect=$(trim "$stdout_expect")
        stderr_expect=$(trim "$stderr_expect"); stderr_lines=$(trim "$stderr_lines")
        [ "$arguments" = "-" ] && arguments=""
        : > out.bin
        # shellcheck disable=SC2086 # the arguments are words without spaces
        run "$stdin_spec" "$out_spec" $arguments
        got_status=$?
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
