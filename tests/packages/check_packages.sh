#!/usr/bin/env bash
# Checks the packages that "make deb" and "make package-windows" built:
# the Debian package's fields and files, that lintian finds no error or
# warning in it (nor a missing hardening flag), and that its programs
# convert the sample exactly as the build does; the zip's one folder, its
# texts with CR LF line ends, and that its programs are 32-bit Windows
# console programs. Both hold the web page, the build's very files, with
# the licence of the zip writer it bundles, and the page opened from where
# the package puts it converts in Chromium (tests/web/check_web.py).
#   check_packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
deb=$build/package/pbm2wm_${package_version}_amd64.deb
zip=$build/package/pbm2wm-${version}-win32.zip
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

for field in Package:pbm2wm Version:$package_version Architecture:amd64 Section:graphics; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "$deb: ${field%%:*} is not ${field#*:}"
done
for field in Maintainer Description Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb: no $field"
done
dpkg-deb -x "$deb" "$scratch/deb"
for file in copyright changelog.Debian.gz README.md.gz; do
    [ -s "$scratch/deb/usr/share/doc/pbm2wm/$file" ] || fail "$deb has no /usr/share/doc/pbm2wm/$file"
done
# The README as Debian ships documents, and the path that the packaged
# programs' messages give for it.
gzip -dc "$scratch/deb/usr/share/doc/pbm2wm/README.md.gz" | cmp -s - README.md ||
    fail "$deb: README.md.gz is not the README"
sh tests/packages/check_links.sh README.md "$scratch/deb/usr/share/doc/pbm2wm" ||
    fail "$deb: the README links files it does not hold"
printf '\211PNG\r\n\032\n' > "$scratch/picture.png"
for program in pbm2wm wm2pbm; do
    message=$("$scratch/deb/usr/bin/$program" "$scratch/picture.png" 2>&1 > /dev/null) || true
    [[ "$message" == *'see "Converting other images" in pbm2wm(1) or /usr/share/doc/pbm2wm/README.md.gz)' ]] ||
        fail "the packaged $program does not name the installed README: $message"
done
if ! lintian --fail-on error,warning -I "$deb" > "$scratch/lintian.txt" 2>&1; then
    fail "lintian: $(grep -E '^[EW]:' "$scratch/lintian.txt" | tr '\n' ' ')"
fi
grep -q 'hardening-no-' "$scratch/lintian.txt" && fail "lintian: $(grep 'hardening-no-' "$scratch/lintian.txt" | tr '\n' ' ')"
for program in pbm2wm wm2pbm img2wm; do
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
# img2wm: what it loads is what the package depends on, the loaders of
# SVG and WebP recommended; it converts an image as the build does.
[[ "$(dpkg-deb -f "$deb" Depends)" == *libgdk-pixbuf-2.0-0* ]] || fail "$deb does not depend on GdkPixbuf: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Recommends)" = "librsvg2-common, webp-pixbuf-loader" ] ||
    fail "$deb recommends $(dpkg-deb -f "$deb" Recommends), not the SVG and WebP loaders"
"$build/tests/make_test_image" png 21 17 1 > "$scratch/icon.png"
"$scratch/deb/usr/bin/img2wm" "$scratch/icon.png" > "$scratch/from_package_img.wm"
"$build/img2wm" "$scratch/icon.png" > "$scratch/from_build_img.wm"
cmp -s "$scratch/from_package_img.wm" "$scratch/from_build_img.wm" || fail "the packaged img2wm converts an icon differently"

# The web page: the files make web assembled, each of mode 644.
site=$build/web/site
page_files=$(cd "$site" && ls | sort | tr '\n' ' ')
same_page() {  # what, folder
    [ "$(cd "$2" && ls | sort | tr '\n' ' ')" = "$page_files" ] || fail "$1 holds $(ls "$2" | tr '\n' ' '), not $page_files"
    for file in $page_files; do
        cmp -s "$2/$file" "$site/$file" || fail "$1: $file is not the build's"
    done
}
same_page "$deb's /usr/share/pbm2wm/web" "$scratch/deb/usr/share/pbm2wm/web"
modes=$(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/share\/pbm2wm\/web\/./ { print $1 }' | sort -u)
[ "$modes" = "-rw-r--r--" ] || fail "$deb: the page's files have modes $modes, not -rw-r--r--"
# The copyright file covers the vendored fflate, with its holder and its
# licence's text, as fflate's own licence gives them.
/usr/bin/python3 - "$scratch/deb/usr/share/doc/pbm2wm/copyright" src/web/vendor/fflate-LICENSE <<'PYTHON' || fail "$deb: the copyright file does not give fflate's copyright and licence"
import sys
# The copyright file's paragraphs as dictionaries (continuation lines
# joined, their leading space dropped).
paragraphs = []
for block in open(sys.argv[1], encoding="utf-8").read().strip().split("\n\n"):
    paragraph, key = {}, None
    for line in block.split("\n"):
        if line.startswith(" ") and key:
            paragraph[key] += "\n" + line[1:]
        else:
            key, _, value = line.partition(":")
            paragraph[key] = value.strip()
    paragraphs.append(paragraph)
licence = open(sys.argv[2], encoding="utf-8").read()
holder = licence.split("Copyright (c) ", 1)[1].split("\n", 1)[0]
terms = licence[licence.index("Permission"):].split()
files = next(p for p in paragraphs if "src/web/vendor/fflate.cjs" in p.get("Files", "").split())
assert files["Copyright"] == holder, files["Copyright"]
name = files["License"].split("\n")[0]
texts = [p["License"].split("\n", 1)[1] for p in paragraphs if "Files" not in p and p.get("License", "").startswith(name + "\n")]
assert any(text.replace("\n.\n", "\n\n").split() == terms for text in texts), "no text for " + name
PYTHON
/usr/bin/python3 tests/web/check_web.py "$scratch/deb/usr/share/pbm2wm/web/index.html" "$build" --quick ||
    fail "the page as the Debian package installs it"

mkdir "$scratch/zip"
(cd "$scratch/zip" && unzip -q "$zip")
folder=pbm2wm-${version}-win32
[ "$(cd "$scratch/zip" && find . -type f ! -path "./$folder/web/*" | sort | tr '\n' ' ')" = \
  "./$folder/LICENSE.txt ./$folder/README.txt ./$folder/img2wm.exe ./$folder/pbm2wm.exe ./$folder/wm2pbm.exe " ] ||
    fail "$zip holds $(cd "$scratch/zip" && find . | tr '\n' ' ')"
same_page "$zip's web folder" "$scratch/zip/$folder/web"
grep -q 'bundles fflate' "$scratch/zip/$folder/LICENSE.txt" || fail "$zip: LICENSE.txt has no licence for fflate"
/usr/bin/python3 tests/web/check_web.py "$scratch/zip/$folder/web/index.html" "$build" --quick ||
    fail "the page as the zip holds it"
for text in README.txt LICENSE.txt; do
    # Every line ends with CR LF: no LF without its CR.
    lines=$(wc -l < "$scratch/zip/$folder/$text")
    crlf=$(grep -c $'\r$' "$scratch/zip/$folder/$text")
    [ "$lines" -gt 0 ] && [ "$crlf" = "$lines" ] || fail "$zip: $text has $crlf of $lines lines ending in CR LF"
done
# README.txt is the Windows guide, its title given the version.
title="pbm2wm $version on Windows"
[ "$(tr -d '\r' < "$scratch/zip/$folder/README.txt")" = "$(printf '%s\n%s\n' "$title" "${title//?/=}"; tail -n +3 docs/windows.md)" ] ||
    fail "$zip: README.txt is not docs/windows.md titled \"$title\""
for program in pbm2wm wm2pbm img2wm; do
    file -b "$scratch/zip/$folder/$program.exe" | grep -q '^PE32 executable (console) Intel 80386' ||
        fail "$zip: $program.exe is $(file -b "$scratch/zip/$folder/$program.exe")"
done

[ "$failed" -eq 0 ] && echo "packages: $deb and $zip as they should be"
exit "$failed"
