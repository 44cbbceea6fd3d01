#!/usr/bin/env bash
# Checks the packages that "make package" and "make package-windows" built:
# the Debian package's fields and files, and that its programs convert the
# sample exactly as the build does; the zip's files, and that its programs
# are 32-bit Windows console programs.
#   check_packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/package/pbm2wm_${version}_amd64.deb
zip=$build/package/pbm2wm-${version}-win32.zip
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

for field in Package:pbm2wm Version:$version Architecture:amd64 Section:graphics; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "$deb: ${field%%:*} is not ${field#*:}"
done
for field in Maintainer Description Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb: no $field"
done
dpkg-deb -x "$deb" "$scratch/deb"
[ -s "$scratch/deb/usr/share/doc/pbm2wm/copyright" ] || fail "$deb has no copyright file"
for program in pbm2wm wm2pbm; do
    for file in usr/bin/$program usr/share/man/man1/$program.1.gz; do
        [ -s "$scratch/deb/$file" ] || fail "$deb has no $file"
    done
    gzip -dc "$scratch/deb/usr/share/man/man1/$program.1.gz" | grep -q "$program $version" ||
        fail "the man page of $program does not give version $version"
    [ "$("$scratch/deb/usr/bin/$program" --version)" = "$program $version" ] ||
        fail "the packaged $program is not version $version"
done
# The packaged programs convert the sample, and back, as the build does.
"$scratch/deb/usr/bin/pbm2wm" examples/sample.pbm > "$scratch/from_package.wm"
"$build/pbm2wm" examples/sample.pbm > "$scratch/from_build.wm"
cmp -s "$scratch/from_package.wm" "$scratch/from_build.wm" || fail "the packaged pbm2wm converts the sample differently"
"$scratch/deb/usr/bin/wm2pbm" "$scratch/from_build.wm" > "$scratch/from_package.pbm"
"$build/wm2pbm" "$scratch/from_build.wm" > "$scratch/from_build.pbm"
cmp -s "$scratch/from_package.pbm" "$scratch/from_build.pbm" || fail "the packaged wm2pbm converts the sample differently"

mkdir "$scratch/zip"
(cd "$scratch/zip" && unzip -q "$zip")
[ "$(cd "$scratch/zip" && ls | sort | tr '\n' ' ')" = "LICENSE README.md pbm2wm.exe wm2pbm.exe " ] ||
    fail "$zip holds $(cd "$scratch/zip" && ls | tr '\n' ' ')"
for program in pbm2wm wm2pbm; do
    file -b "$scratch/zip/$program.exe" | grep -q '^PE32 executable (console) Intel 80386' ||
        fail "$zip: $program.exe is $(file -b "$scratch/zip/$program.exe")"
done

[ "$failed" -eq 0 ] && echo "packages: $deb and $zip as they should be"
exit "$failed"
