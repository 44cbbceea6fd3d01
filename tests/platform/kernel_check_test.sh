#!/usr/bin/env bash
# The kernel check tells the true reason: a program that is not 32-bit x86,
# one without its execute bit, one that fails, and the probe, each named
# as what it is.
#   kernel_check_test.sh
# The rows with a 32-bit program that runs (the probe's success, a status
# of 1 reported as such) need a kernel that runs 32-bit x86 code; on one
# that refuses it they check that the refusal, and only it, is named so.
set -u
check_script=$(cd "$(dirname "$0")" && pwd)/kernel_runs_i386.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
row() {  # name, expected status, expected line (a glob), the check's arguments...
    local name=$1 status=$2 line=$3 got
    shift 3
    got=$(bash "$check_script" "$@")
    local got_status=$?
    if [ "$got_status" = "$status" ] && [[ "$got" == $line ]] && [ "$(printf '%s' "$got" | grep -c '')" -le 1 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name: status $got_status, said: $got"
    fi
}

bash "$check_script" --write-probe "$work/exits0" 0
bash "$check_script" --write-probe "$work/exits1" 1
cp "$work/exits0" "$work/not_executable"
chmod -x "$work/not_executable"
refused="this kernel does not run 32-bit x86 programs (* Exec format error)"

row "a 64-bit program is not 32-bit x86" 1 "/bin/true is not a 32-bit x86 program" /bin/true
row "a text file is not 32-bit x86" 1 "$check_script is not a 32-bit x86 program" "$check_script"
row "a missing program is named" 1 "$work/none is not there to try" "$work/none"
row "a program without its execute bit is not a refusing kernel" 1 "*Permission denied*" "$work/not_executable"
# Whether this kernel runs the probe decides what the rest must say.
if "$work/exits0" 2> /dev/null; then
    row "the probe runs" 0 "" 
    row "a 32-bit program given runs" 0 "" "$work/exits0"
    row "a 32-bit program's failure is its own" 1 "$work/exits1 exited with status 1" "$work/exits1"
else
    echo "this kernel refuses 32-bit x86 programs: the rows of a program that runs are not run here"
    row "the probe is refused by the kernel" 1 "$refused" 
    row "a 32-bit program given is refused by the kernel" 1 "$refused" "$work/exits1"
fi
echo "kernel check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
