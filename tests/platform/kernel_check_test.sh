#!/usr/bin/env bash
# The kernel check tells the true reason: a program that is not 32-bit x86,
# one without its execute bit, one that fails or hangs, one the kernel
# refuses (its own status, 2), and the probe, each named as what it is; the
# probe is written where it is told to be.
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
    got=$(timeout 30 bash "$check_script" "$@")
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
# A program whose header no kernel takes (no size for its program headers)
# is refused with ENOEXEC, as a kernel without 32-bit x86 refuses them all.
cp "$work/exits0" "$work/refused"
printf '\000\000' | dd of="$work/refused" bs=1 seek=42 conv=notrunc 2> /dev/null
# One that never ends: its code starts with jmp to itself.
cp "$work/exits0" "$work/loops"
printf '\353\376' | dd of="$work/loops" bs=1 seek=84 conv=notrunc 2> /dev/null
touch "$work/a_file"

row "a 64-bit program is not 32-bit x86" 1 "/bin/true is not a 32-bit x86 program" /bin/true
row "a text file is not 32-bit x86" 1 "$check_script is not a 32-bit x86 program" "$check_script"
row "a missing program is named" 1 "$work/none is not there to try" "$work/none"
row "a program without its execute bit is not a refusing kernel" 1 "$work/not_executable: Permission denied" "$work/not_executable"
row "a program the kernel refuses has a status of its own" 2 "$refused" "$work/refused"
row "the probe's folder is made under the one given" 1 "no folder for the probe could be made in $work/a_file" --in "$work/a_file"
TMPDIR=$work/a_file row "the probe's folder is made under TMPDIR" 1 "no folder for the probe could be made in $work/a_file"
# timeout's status for a program it stopped: 124, or 137 where the program
# ignored TERM and was killed (-k). A stand-in for the check's own call
# (the one with --foreground) gives each on any kernel.
mkdir "$work/stopping"
real_timeout=$(command -v timeout)
for stopped in 124 137; do
    printf '#!/bin/sh\n[ "$1" != --foreground ] || exit %s\nexec %s "$@"\n' "$stopped" "$real_timeout" > "$work/stopping/timeout"
    chmod +x "$work/stopping/timeout"
    PATH=$work/stopping:$PATH KERNEL_CHECK_TIMEOUT=1 \
        row "a program stopped by timeout (status $stopped) is named" 1 "$work/exits0 did not end within 1 s" "$work/exits0"
done
# A folder mounted noexec (in a mount namespace of the test's own, where
# one can be made) is named as the reason, not the kernel.
noexec=$work/noexec
mkdir "$noexec"
if ! unshare --user --map-root-user --mount true 2> /dev/null; then
    echo "no mount namespace can be made here (unshare is refused): the noexec row is not run"
else
    got=$(unshare --user --map-root-user --mount bash -c \
        'mount -t tmpfs -o noexec tmpfs "$1" 2> /dev/null || exit 99; bash "$2" --in "$1"' - "$noexec" "$check_script")
    case $? in
        99) echo "no folder mounted noexec could be made here: its row is not run" ;;
        1) [[ "$got" == "the probe cannot run from $noexec (Permission denied: mounted noexec?"* ]] &&
            passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL a folder mounted noexec is named: $got"; } ;;
        *) failed=$((failed + 1)); echo "FAIL a folder mounted noexec is named: $got" ;;
    esac
fi
# Whether this kernel runs the probe decides what the rest must say.
if "$work/exits0" 2> /dev/null; then
    row "the probe runs" 0 "" 
    row "a 32-bit program given runs" 0 "" "$work/exits0"
    row "a 32-bit program's failure is its own" 1 "$work/exits1 exited with status 1" "$work/exits1"
    KERNEL_CHECK_TIMEOUT=1 row "a 32-bit program that hangs is stopped and named" 1 "$work/loops did not end within 1 s" "$work/loops"
    TMPDIR=$work/a_file row "the probe runs in the folder given, whatever TMPDIR says" 0 "" --in "$work/probes"
    if [ -z "$(ls -A "$work/probes")" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL the probe is removed after"; fi
else
    echo "this kernel refuses 32-bit x86 programs: the rows of a program that runs are not run here"
    row "the probe is refused by the kernel" 2 "$refused"
    row "a 32-bit program given is refused by the kernel" 2 "$refused" "$work/exits1"
fi
echo "kernel check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
