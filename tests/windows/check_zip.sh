#!/usr/bin/env bash
# Runs the programs of the Windows zip, as users get them, under 32-bit Wine,
# and compares their bytes with the native build's, both ways, through a
# pipe and with a file argument:
#   check_zip.sh BUILD_DIR [WINE_LOADER [WINESERVER]]
# Needs a kernel that runs 32-bit x86 programs (see
# tests/platform/kernel_runs_i386.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
wine=${2:-/usr/lib/wine/wine}
wineserver=${3:-/usr/lib/wine/wineserver64}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/package/pbm2wm-${version}-win32.zip
repository=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX=$scratch/wine-prefix
mkdir "$WINEPREFIX"
# One server from the first run to the last, and one program run first, as
# the Windows suites do.
"$wineserver" --persistent
trap '"$wineserver" --kill; rm -rf "$scratch"' EXIT
cd "$scratch"
unzip -q "$zip"
zipped=$scratch/pbm2wm-${version}-win32
timeout 300 "$wine" "$zipped/pbm2wm.exe" --version > /dev/null

# The images: the sample; a raw one whose raster holds the bytes a text
# stream would change (LF, CR, Ctrl-Z) and one with a comment; a plain one.
cp "$repository/examples/sample.pbm" sample.pbm
{ printf 'P4\n24 3\n'; printf '\n\r\032\r\n\032\032\n\r'; } > bytes.pbm
printf 'P4\n# made by hand\n9 2\n\377\200\012\015' > comment.pbm
printf 'P1\n5 3\n10101\n0 1 0 1 0\n11\n100\n' > plain.pbm

failed=0
same() {  # what, native file, zip's file
    if ! cmp -s "$2" "$3"; then
        echo "FAIL $1: the zip's program gives other bytes than the native build"
        failed=1
    fi
}
run_zipped() { timeout 120 "$wine" "$zipped/$1.exe" "${@:2}"; }
for image in sample bytes comment plain; do
    "$build/pbm2wm" $image.pbm > $image.native.wm
    run_zipped pbm2wm < $image.pbm > $image.pipe.wm
    run_zipped pbm2wm $image.pbm > $image.file.wm
    same "pbm2wm < $image.pbm" $image.native.wm $image.pipe.wm
    same "pbm2wm $image.pbm" $image.native.wm $image.file.wm
    for plain in "" --plain; do
        "$build/wm2pbm" $plain $image.native.wm > $image$plain.native.pbm
        run_zipped wm2pbm $plain < $image.native.wm > $image$plain.pipe.pbm
        run_zipped wm2pbm $plain $image.native.wm > $image$plain.file.pbm
        same "wm2pbm $plain < $image.wm" $image$plain.native.pbm $image$plain.pipe.pbm
        same "wm2pbm $plain $image.wm" $image$plain.native.pbm $image$plain.file.pbm
    done
done
# img2wm.exe, with Windows' own decoders, on a PNG with partial alpha.
python3 "$repository/tests/windows/write_test_png.py" > icon.png
"$build/img2wm" icon.png > icon.native.wm
run_zipped img2wm icon.png > icon.zip.wm
same "img2wm icon.png" icon.native.wm icon.zip.wm
[ "$failed" -eq 0 ] && echo "zip: $zip's programs under 32-bit Wine give the native bytes"
exit "$failed"
