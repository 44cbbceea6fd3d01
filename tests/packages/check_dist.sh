#!/usr/bin/env bash
# The release tarball: "make dist" gives the same bytes each time; it holds
# no debian/ (make deb adds it, as the source package's debian.tar does);
# unpacked where git cannot run, its tree builds and passes "make test".
# (make deb builds the Debian package from this tarball.)
#   check_dist.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
tarball=$build/pbm2wm-$version.tar.gz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

make dist BUILD="$build" > /dev/null
mv "$tarball" "$scratch/first.tar.gz"
make dist BUILD="$build" > /dev/null
cmp -s "$scratch/first.tar.gz" "$tarball" || fail "make dist made different bytes twice"

# A git whose archive fails part-way: the failure is make's, and no
# tarball is left. (A stand-in first on the PATH writes a piece of a tar
# and fails; every other command goes to the real git.)
real_git=$(command -v git)
mkdir "$scratch/broken-git"
printf '#!/bin/sh\nif [ "$1" = archive ]; then head -c 700 /dev/zero; echo "git: archive failed" >&2; exit 128; fi\nexec "%s" "$@"\n' \
    "$real_git" > "$scratch/broken-git/git"
chmod +x "$scratch/broken-git/git"
if PATH="$scratch/broken-git:$PATH" make dist BUILD="$scratch/broken" > "$scratch/broken.log" 2>&1; then
    fail "make dist succeeded with an archive that failed"
fi
[ -z "$(find "$scratch/broken" -name '*.tar*' 2> /dev/null)" ] || fail "a failed make dist left $(find "$scratch/broken" -name '*.tar*')"

# A file only touched is no change: no warning. A work tree with changes:
# a warning, and the tarball named and versioned by the commit. (In a clone
# of its own, so that this tree is not touched.)
git clone -q . "$scratch/dirty"
touch -d 2000-01-01 "$scratch/dirty/README.md"
make -C "$scratch/dirty" dist > "$scratch/touched.log" 2>&1 || fail "make dist failed in a tree with a touched file"
! grep -q 'warning' "$scratch/touched.log" || fail "make dist warned of changes in a tree whose file was only touched"
sed -i 's/^project(pbm2wm VERSION [0-9.]*/project(pbm2wm VERSION 9.9.9/' "$scratch/dirty/CMakeLists.txt"
make -C "$scratch/dirty" dist > "$scratch/dirty.log" 2>&1 || fail "make dist failed in a tree with changes"
grep -q 'warning: tracked files have changes that are not committed' "$scratch/dirty.log" ||
    fail "make dist gave no warning for a tree with changes"
[ -f "$scratch/dirty/build/pbm2wm-$version.tar.gz" ] && [ ! -e "$scratch/dirty/build/pbm2wm-9.9.9.tar.gz" ] ||
    fail "make dist in a tree with changes did not take the commit's version: $(ls "$scratch/dirty/build")"

tar -xzf "$tarball" -C "$scratch"
tree=$scratch/pbm2wm-$version
[ ! -e "$tree/debian" ] || fail "the tarball holds debian/"
[ "$(cat "$tree/cmake/source-date.txt")" = "$(git log -1 --format=%ct)" ] ||
    fail "the tarball's tree does not carry its commit's date"
# A machine without git: a stand-in that fails comes first on the PATH.
mkdir "$scratch/no-git"
printf '#!/bin/sh\necho "git: not on this machine" >&2\nexit 127\n' > "$scratch/no-git/git"
chmod +x "$scratch/no-git/git"
export PATH="$scratch/no-git:$PATH"
if ! env -u SOURCE_DATE_EPOCH make -C "$tree" test > "$scratch/test.log" 2>&1; then
    tail -n 20 "$scratch/test.log"
    fail "make test failed in the tarball's tree"
fi
[ "$failed" -eq 0 ] && echo "dist: $tarball is reproducible, holds no debian/, and builds and tests without git"
exit "$failed"
