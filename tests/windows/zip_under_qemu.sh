#!/usr/bin/env bash
# The zip's 32-bit programs on a kernel that refuses 32-bit x86 code: 32-bit
# Wine still runs there under qemu-i386-static, once i386 ELF programs are
# routed to it through binfmt_misc. This registers that route (unless one
# is there already), runs a few conversions of the zip's programs under
# 32-bit Wine against the native build's bytes, and removes the route
# after, also when the check fails.
#   zip_under_qemu.sh BUILD_DIR
# Each Wine start under qemu takes a minute or more, so the check is small
# and its timeouts generous. Where binfmt_misc cannot be used, it says so in
# one line and exits 0; a conversion that differs exits 1.
set -uo pipefail
build=$(cd "$1" && pwd)
repository=$(cd "$(dirname "$0")/../.." && pwd)
binfmt=/proc/sys/fs/binfmt_misc
entry=pbm2wm-ci-i386
qemu=$(command -v qemu-i386-static || echo /usr/bin/qemu-i386-static)
wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver64
start_timeout=${ZIP_QEMU_TIMEOUT:-900}

skip() {
    echo "The zip's programs were not run under qemu: $*"
    exit 0
}
[ -x "$qemu" ] || skip "qemu-i386-static is not installed (Debian: apt-get install qemu-user-static)"
[ -e "$wine" ] || skip "32-bit Wine is not installed (Debian: wine32:i386)"
if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2> /dev/null || skip "binfmt_misc cannot be mounted here"
fi

# Any entry that already routes i386 ELF programs (qemu-user-binfmt's, say)
# is used as it is, and left; an entry of this script's own is removed.
registered=
routed=$(grep -l 'magic 7f454c4601010100000000000000000002000300' "$binfmt"/* 2> /dev/null | head -n 1)
if [ -z "$routed" ]; then
    # An i386 ELF executable: class 32, little-endian, ET_EXEC or ET_DYN,
    # machine 3. F: qemu is opened now, so it runs in any mount namespace.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf ':%s:M::%s:%s:%s:F' "$entry" "$magic" "$mask" "$qemu" > "$binfmt/register" 2> /dev/null ||
        skip "binfmt_misc refused the route to qemu-i386-static"
    registered=$binfmt/$entry
fi

scratch=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX=$scratch/wine-prefix
cleanup() {
    "$wineserver" --kill 2> /dev/null
    [ -n "$registered" ] && [ -e "$registered" ] && echo -1 > "$registered"
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir "$WINEPREFIX"
"$wineserver" --persistent

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
cd "$scratch" || exit 1
unzip -q "$build/package/pbm2wm-${version}-win32.zip"
zipped=$scratch/pbm2wm-${version}-win32
cp "$repository/examples/sample.pbm" sample.pbm
printf 'P1\r\n# a comment\r\n10 2\r\n0101010101\r\n1111100000\r\n' > plain_crlf.pbm
printf '\211PNG\r\n\032\n\000\000\000\rIHDR' > picture.png
"$build/pbm2wm" sample.pbm > sample.wm

passed=0
failed=0
started=$SECONDS
# One start of a zipped program: name, what must hold after it, then the
# command (run under a timeout, through Wine).
case_of() {
    local name=$1 expect=$2
    shift 2
    if timeout "$start_timeout" "$@" && eval "$expect"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
}
# The first start makes the Wine prefix.
case_of "pbm2wm.exe with a file argument" 'cmp -s out.wm sample.wm' \
    sh -c "'$wine' '$zipped/pbm2wm.exe' sample.pbm > out.wm"
case_of "pbm2wm.exe through a pipe, a plain image with a comment and CR LF" \
    '"$build/pbm2wm" plain_crlf.pbm | cmp -s - out.wm' \
    sh -c "cat plain_crlf.pbm | '$wine' '$zipped/pbm2wm.exe' > out.wm"
case_of "wm2pbm.exe --pla through a pipe" '"$build/wm2pbm" --plain sample.wm | cmp -s - out.pbm' \
    sh -c "cat sample.wm | '$wine' '$zipped/wm2pbm.exe' --pla > out.pbm"
case_of "pbm2wm.exe names a PNG" 'grep -q "picture.png: is a PNG image" err.txt' \
    sh -c "! '$wine' '$zipped/pbm2wm.exe' picture.png > /dev/null 2> err.txt"
echo "the zip's programs under 32-bit Wine through qemu: $passed passed, $failed failed ($((SECONDS - started)) s)"
[ "$failed" -eq 0 ]
