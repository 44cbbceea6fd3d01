#!/usr/bin/env bash
# The zip's 32-bit programs on a kernel that refuses 32-bit x86 code: 32-bit
# Wine still runs there under qemu-i386-static, once i386 ELF programs are
# routed to it through binfmt_misc. This registers that route (unless one
# is there already), runs a few conversions of the zip's programs under
# 32-bit Wine against the native build's bytes, and removes the route
# after, also when the check fails or is stopped.
#   zip_under_qemu.sh BUILD_DIR
# Each Wine start under qemu takes a minute or more, so the check is small
# and its timeouts generous. Where binfmt_misc cannot be used, it says so in
# one line and exits 0; a conversion that differs, or a native reference
# that cannot be made, exits 1; a stop by INT, TERM or HUP exits 128 and
# the signal's number.
#
# The route is this run's own entry, pbm2wm-ci-i386-NS-PID (NS: the
# inode of this script's pid namespace, PID: its process id there), and
# the run holds a lock (flock) on the entry's file while it lives:
# binfmt_misc is one for the whole host, shared by containers whose
# process ids repeat, so a name alone tells no run from another. The traps
# are set before it is registered; each case runs in the background, in a
# process group of its own, and a trap ends that whole group (Wine and its
# services with it) and removes the entry at once. An entry of this kind
# that no run holds, and that is no run's just being registered (from
# this pid namespace, a process id that has ended; from another, older
# than a minute), is a run's that is gone (killed with SIGKILL, say, by a
# time limit) and is removed; a live run's is left to it. An entry of
# anyone else's that routes i386 programs (qemu-user-binfmt's) is used as
# it is, and never removed.
#
# Stand-ins for tests (no test touches the machine's routes):
# ZIP_QEMU_BINFMT (the binfmt_misc folder), ZIP_QEMU_QEMU, ZIP_QEMU_WINE,
# ZIP_QEMU_WINE64, ZIP_QEMU_WINESERVER; ZIP_QEMU_TIMEOUT is each start's
# limit in seconds.
set -uo pipefail
build=$(cd "$1" && pwd) || exit 1
repository=$(cd "$(dirname "$0")/../.." && pwd)
binfmt=${ZIP_QEMU_BINFMT:-/proc/sys/fs/binfmt_misc}
own=pbm2wm-ci-i386
pid_namespace=$(readlink /proc/self/ns/pid 2> /dev/null | tr -cd 0-9)
entry=$own-${pid_namespace:-0}-$$
qemu=${ZIP_QEMU_QEMU:-$(command -v qemu-i386-static || echo /usr/bin/qemu-i386-static)}
wine=${ZIP_QEMU_WINE:-/usr/lib/wine/wine}
wine64=${ZIP_QEMU_WINE64:-/usr/lib/wine/wine64}
wineserver=${ZIP_QEMU_WINESERVER:-/usr/lib/wine/wineserver64}
start_timeout=${ZIP_QEMU_TIMEOUT:-900}
# How binfmt_misc shows the i386 ELF magic below.
i386_magic=7f454c4601010100000000000000000002000300

registered=
scratch=
case_group=
server_started=
# Idempotent: a signal's trap runs it, and then the EXIT trap again.
cleanup() {
    if [ -n "$case_group" ]; then
        kill -KILL -- "-$case_group" "$case_group" 2> /dev/null
        case_group=
    fi
    if [ -n "$registered" ]; then
        [ -e "$registered" ] && echo -1 > "$registered"
        registered=
    fi
    if [ -n "$server_started" ]; then
        "$wineserver" --kill 2> /dev/null
        server_started=
    fi
    if [ -n "$scratch" ]; then
        rm -rf "$scratch"
        scratch=
    fi
}
trap cleanup EXIT
trap 'cleanup; exit 129' HUP
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM

skip() {
    echo "The zip's programs were not run under qemu: $*"
    exit 0
}
fail() {
    echo "zip_under_qemu.sh: $*" >&2
    exit 1
}
[ -x "$qemu" ] || skip "qemu-i386-static is not installed (Debian: apt-get install qemu-user-static)"
[ -e "$wine" ] || skip "32-bit Wine is not installed (Debian: wine32:i386)"
[ -e "$wine64" ] || skip "64-bit Wine is not installed (Debian: wine64)"

# The zip and the native reference, before any route or case: a reference
# that is missing or empty would let a program that writes nothing pass.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2> /dev/null)
zip=$build/package/pbm2wm-${version}-win32.zip
[ -n "$version" ] && [ -f "$zip" ] || fail "the zip $zip is not there (make package-windows)"
for program in pbm2wm wm2pbm; do
    [ -x "$build/$program" ] || fail "the native reference $build/$program is not there (make)"
done
scratch=$(mktemp -d) || fail "no scratch folder"
cd "$scratch" || fail "cannot enter $scratch"
# cmake's own unpacking: every build machine has it (unzip is CI's alone).
cmake -E tar xf "$zip" || fail "$zip cannot be unpacked"
zipped=$scratch/pbm2wm-${version}-win32
cp "$repository/examples/sample.pbm" sample.pbm || fail "examples/sample.pbm is not there"
printf 'P1\r\n# a comment\r\n10 2\r\n0101010101\r\n1111100000\r\n' > plain_crlf.pbm
printf '\211PNG\r\n\032\n\000\000\000\rIHDR' > picture.png
reference() {  # file to write, then the native command
    local file=$1
    shift
    "$@" > "$file" && [ -s "$file" ] || fail "the native reference $file could not be made: $*"
}
reference sample.wm "$build/pbm2wm" sample.pbm
reference plain_crlf.wm "$build/pbm2wm" plain_crlf.pbm
reference sample_plain.pbm "$build/wm2pbm" --plain sample.wm
# img2wm.exe decodes with Windows' own decoders: a PNG with partial alpha
# gives the native program's bitmap.
if [ -e "$zipped/img2wm.exe" ]; then
    [ -x "$build/img2wm" ] || fail "the native reference $build/img2wm is not there (make, with GdkPixbuf)"
    python3 "$repository/tests/windows/write_test_png.py" > icon.png || fail "the test PNG could not be made"
    reference icon.wm "$build/img2wm" icon.png
fi

if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2> /dev/null || skip "binfmt_misc cannot be mounted here"
fi

# Runs a command under the start's limit, in the background in a session of
# its own (so that a trap can end the whole of it) while this shell waits
# (so that a trap runs at once).
stoppable() {
    local status
    setsid timeout "$start_timeout" "$@" &
    case_group=$!
    wait "$case_group"
    status=$?
    case_group=
    return $status
}

# Whether an entry of this script's own belongs to a run that is gone.
# Older scripts named theirs without a namespace (a process id alone, or
# nothing), and held no lock.
run_is_gone() {  # entry file
    local name=${1#"$binfmt/$own"} namespace pid
    name=${name#-}
    if [ -z "$name" ]; then
        return 0
    elif [[ "$name" =~ ^[0-9]+$ ]]; then
        [ "$name" = $$ ] || ! kill -0 "$name" 2> /dev/null
        return
    fi
    [[ "$name" =~ ^([0-9]+)-([0-9]+)$ ]] || return 1
    namespace=${BASH_REMATCH[1]}
    pid=${BASH_REMATCH[2]}
    # A run holds its entry's lock from just after registering it.
    flock -n "$1" true 2> /dev/null || return 1
    if [ "$namespace" = "${pid_namespace:-0}" ]; then
        ! kill -0 "$pid" 2> /dev/null
    else
        [ $(($(date +%s) - $(stat -c %Y "$1"))) -gt 60 ]
    fi
}
for existing in "$binfmt/$own" "$binfmt/$own"-*; do
    [ -e "$existing" ] || continue
    [ "$existing" != "$binfmt/$entry" ] || continue
    if run_is_gone "$existing"; then
        echo -1 > "$existing" && echo "removed ${existing##*/}, left by a run that is no longer alive"
    fi
done
# Anyone else's enabled route for i386 programs is used as it is.
foreign=
for existing in "$binfmt"/*; do
    case ${existing##*/} in register | status | "$own" | "$own"-*) continue ;; esac
    if [ -f "$existing" ] && grep -qx enabled "$existing" 2> /dev/null &&
        grep -q "^magic $i386_magic" "$existing" 2> /dev/null; then
        foreign=$existing
        break
    fi
done
if [ -n "$foreign" ]; then
    echo "i386 programs are routed by ${foreign##*/}, used as it is and left"
else
    # An i386 ELF executable: class 32, little-endian, ET_EXEC or ET_DYN,
    # machine 3. F: qemu is opened now, so it runs in any mount namespace.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    # Set before the write: a signal between the two still removes it.
    registered=$binfmt/$entry
    printf ':%s:M::%s:%s:%s:F' "$entry" "$magic" "$mask" "$qemu" > "$binfmt/register" 2> /dev/null || {
        registered=
        skip "binfmt_misc refused the route to qemu-i386-static"
    }
    # The kernel makes the entry as it takes the line; a stand-in may take
    # a moment.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        [ -e "$registered" ] && break
        sleep 0.2
    done
    [ -e "$registered" ] || fail "binfmt_misc took the route but shows no $entry"
    # Held until this shell ends, however it ends.
    exec {entry_lock}< "$registered" && flock -n "$entry_lock" ||
        fail "the route $entry could not be locked for this run"
fi

# The Wine prefix is made first, by 64-bit Wine's wineboot, and waited for:
# a program's start that makes it waits for it a few minutes at most, while
# under qemu its 32-bit half (the 32-bit DLLs put in place, COM servers and
# drivers registered one by one) takes longer, and the start then fails
# without kernel32.dll. That half needs the route: without it, kernel32.dll
# is missing too. What a console program never needs is left out: the
# Mono and Gecko installers, Internet Explorer, GStreamer, QuickTime and
# DirectShow, Vulkan, the printer drivers, menu entries.
skipped=mscoree,mshtml,iexplore.exe,winegstreamer,wineqtdecoder,quartz,qcap,qedit,devenum,mp3dmod,winevulkan,wineps.drv,winprint
export WINEDEBUG=-all WINEPREFIX=$scratch/wine-prefix WINEDLLOVERRIDES="$skipped=;winemenubuilder.exe=d"
mkdir "$WINEPREFIX"
server_started=1
"$wineserver" --persistent
prefix_started=$SECONDS
stoppable "$wine64" wineboot --init > prefix.log 2>&1 ||
    fail "64-bit Wine did not make its prefix: $(grep -v 'could not open working directory' prefix.log | tail -n 1)"
echo "the Wine prefix, made ($((SECONDS - prefix_started)) s)"

passed=0
failed=0
started=$SECONDS
# One start of a zipped program through Wine: name, what must hold after
# it, then the command.
case_of() {
    local name=$1 expect=$2 status case_started=$SECONDS
    shift 2
    stoppable "$@"
    status=$?
    if [ $status -eq 0 ] && eval "$expect"; then
        passed=$((passed + 1))
        echo "ok $name ($((SECONDS - case_started)) s)"
    else
        failed=$((failed + 1))
        echo "FAIL $name (status $status)"
    fi
}
case_of "pbm2wm.exe with a file argument" 'cmp -s out.wm sample.wm' \
    sh -c '"$0" "$1" sample.pbm > out.wm' "$wine" "$zipped/pbm2wm.exe"
case_of "pbm2wm.exe through a pipe, a plain image with a comment and CR LF" 'cmp -s out.wm plain_crlf.wm' \
    sh -c 'cat plain_crlf.pbm | "$0" "$1" > out.wm' "$wine" "$zipped/pbm2wm.exe"
case_of "wm2pbm.exe --pla through a pipe" 'cmp -s out.pbm sample_plain.pbm' \
    sh -c 'cat sample.wm | "$0" "$1" --pla > out.pbm' "$wine" "$zipped/wm2pbm.exe"
case_of "pbm2wm.exe names a PNG" 'grep -q "picture.png: is a PNG image" err.txt' \
    sh -c '! "$0" "$1" picture.png > /dev/null 2> err.txt' "$wine" "$zipped/pbm2wm.exe"
if [ -e "$zipped/img2wm.exe" ]; then
    case_of "img2wm.exe on a PNG with partial alpha" 'cmp -s out.wm icon.wm' \
        sh -c '"$0" "$1" icon.png > out.wm' "$wine" "$zipped/img2wm.exe"
fi
echo "the zip's programs under 32-bit Wine through qemu: $passed passed, $failed failed ($((SECONDS - started)) s)"
[ "$failed" -eq 0 ]
