#!/usr/bin/env bash
# Reproducible packages: builds the Debian package and the Windows zip in
# two clones of the committed HEAD, at paths of different lengths, and
# checks that each comes out the same, byte for byte. SOURCE_DATE_EPOCH is
# left to the build, as a user's has it: debian/changelog's date for the
# Debian package (which make deb builds from the release tarball), the
# last commit's time for the zip. The Debian package is built without its
# tests, which change nothing in it.
#   check_reproducible.sh
set -euo pipefail
repository=$(git rev-parse --show-toplevel)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clones=("$scratch/one" "$scratch/a-second/clone-at-a-longer-path")
for clone in "${clones[@]}"; do
    git clone -q "$repository" "$clone"
    if ! env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck make -C "$clone" deb package-windows > "$clone.log" 2>&1; then
        tail -n 20 "$clone.log"
        echo "FAIL the packages did not build in $clone"
        exit 1
    fi
done
failed=0
for package in $(cd "${clones[0]}/build/package" && ls); do
    if cmp -s "${clones[0]}/build/package/$package" "${clones[1]}/build/package/$package"; then
        echo "reproducible: $package ($(sha256sum < "${clones[0]}/build/package/$package" | cut -c1-16))"
    else
        echo "FAIL $package differs between two clones"
        failed=1
    fi
done
exit "$failed"
