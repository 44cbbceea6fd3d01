#!/usr/bin/env bash
# Checks the packages that "make package" and "make package-windows" built:
# the Debian package's fields and files, and that its program converts the
# sample exactly as the build does; the zip's files, and that its program is
# the 32-bit Windows console program.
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
for file in usr/bin/pbm2wm usr/share/man/man1/pbm2wm.1.gz usr/share/doc/pbm2wm/copyright; do
    [ -s "$scratch/deb/$file" ] || fail "$deb has no $file"
done
gzip -dc "$scratch/deb/usr/share/man/man1/pbm2wm.1.gz" | grep -q "pbm2wm $version" || fail "the man page does not give version $version"
"$scratch/deb/usr/bin/pbm2wm" examples/sample.pbm > "$scratch/from_package.wm"
"$build/pbm2wm" examples/sample.pbm > "$scratch/from_build.wm"
cmp -s "$scratch/from_package.wm" "$scratch/from_build.wm" || fail "the packaged program converts the sample differently"
[ "$("$scratch/deb/usr/bin/pbm2wm" --version)" = "pbm2wm $version" ] || fail "the packaged program is not version $version"

mkdir "$scratch/zip"
(cd "$scratch/zip" && unzip -q "$zip")
[ "$(cd "$scratch/zip" && ls | sort | tr '\n' ' ')" = "LICENSE README.md pbm2wm.exe " ] ||
    fail "$zip holds $(cd "$scratch/zip" && ls | tr '\n' ' ')"
file -b "$scratch/zip/pbm2wm.exe" | grep -q '^PE32 executable (console) Intel 80386' || fail "$zip: pbm2wm.exe is $(file -b "$scratch/zip/pbm2wm.exe")"

[ "$failed" -eq 0 ] && echo "packages: $deb and $zip as they should be"
exit "$failed"
