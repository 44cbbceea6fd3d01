#!/usr/bin/env bash
# The Debian package, made the Debian way from the release tarball:
#   deb.sh BUILD_DIR            with dpkg-buildpackage on this machine
#   deb.sh --chroot BUILD_DIR   in a clean Debian chroot that holds only
#                               the build dependencies
# make dist's tarball (BUILD_DIR/pbm2wm-VERSION.tar.gz, made before) is the
# .orig.tar.gz; unpacked, with the commit's debian/ added, it is the source
# package's tree. Everything is made in BUILD_DIR/debian; the .deb is
# copied into BUILD_DIR/package. The files are dated by debian/changelog
# (dpkg-buildpackage's SOURCE_DATE_EPOCH), whatever the environment says.
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES are dpkg-buildpackage's.
set -euo pipefail
chroot_build=
if [ "${1:-}" = --chroot ]; then
    chroot_build=yes
    shift
fi
build=$(mkdir -p "$1" && cd "$1" && pwd)
cd "$(dirname "$0")/.."
say() { echo "make deb${chroot_build:+-chroot}: $*" >&2; }
needs() {  # command, Debian package
    command -v "$1" > /dev/null 2>&1 || { say "$1 was not found (Debian: apt-get install $2)"; exit 1; }
}
needs dpkg-source dpkg-dev
if [ -n "$chroot_build" ]; then
    needs debootstrap debootstrap
    [ "$(id -u)" = 0 ] || { say "a chroot is made and entered as root"; exit 1; }
else
    needs dpkg-buildpackage dpkg-dev
    needs dh debhelper
fi

# The release and the package must agree: the upstream version, and the
# release date that the man pages give.
version=$(git show HEAD:CMakeLists.txt | grep -m 1 -o 'pbm2wm VERSION [0-9.]*' | cut -d ' ' -f 3)
release_date=$(git show HEAD:CMakeLists.txt | sed -n 's/^set(PBM2WM_RELEASE_DATE \([0-9-]*\))$/\1/p')
changelog=$(mktemp)
trap 'rm -f "$changelog"' EXIT
git show HEAD:debian/changelog > "$changelog"
package_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
package_date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%Y-%m-%d)
[ "${package_version%-*}" = "$version" ] ||
    { say "debian/changelog's version $package_version is not of the release $version (CMakeLists.txt)"; exit 1; }
[ "$package_date" = "$release_date" ] ||
    { say "debian/changelog is dated $package_date, the release $release_date (CMakeLists.txt)"; exit 1; }

work=$build/debian
tree=$work/pbm2wm-$version
dsc=$work/pbm2wm_$package_version.dsc
rm -rf "$work"
mkdir -p "$work"
cp "$build/pbm2wm-$version.tar.gz" "$work/pbm2wm_$version.orig.tar.gz"
tar -xzf "$work/pbm2wm_$version.orig.tar.gz" -C "$work"
mkdir "$tree/debian"
git archive HEAD:debian | tar -x -C "$tree/debian"
cp -a "$tree" "$work/pristine"
jobs=$(nproc 2> /dev/null || echo 1)
options="${DEB_BUILD_OPTIONS:-}"
[[ " $options " == *" parallel="* ]] || options="$options parallel=$jobs"

if [ -z "$chroot_build" ]; then
    (cd "$tree" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc)
else
    # A chroot of the release this machine runs, from the mirror apt uses
    # here, kept between runs; each build starts from a copy of it, so that
    # what one build installed never helps the next.
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mirror=$(apt-get indextargets --format '$(REPO_URI)' "Codename: $suite" 2> /dev/null | grep -m 1 . ||
        echo http://deb.debian.org/debian/)
    base=$build/deb-chroot/$suite
    if [ ! -f "$base.made" ]; then
        rm -rf "$base"
        mkdir -p "$build/deb-chroot"
        say "making a $suite chroot from $mirror in $base"
        debootstrap --variant=buildd "$suite" "$base" "$mirror" > "$build/deb-chroot/debootstrap.log" 2>&1 ||
            { tail -n 5 "$build/deb-chroot/debootstrap.log" >&2; say "debootstrap failed"; exit 1; }
        date -u > "$base.made"
    fi
    root=$build/deb-chroot/build
    umount_all() {
        for mounted in "$root/proc" "$root/dev/pts"; do
            mountpoint -q "$mounted" 2> /dev/null && umount "$mounted"
        done
        return 0
    }
    umount_all
    rm -rf "$root"
    cp -a "$base" "$root"
    trap 'umount_all; rm -f "$changelog"' EXIT
    # /proc, and pseudo-terminals of the chroot's own (the tests run the
    # programs on terminals).
    mount -t proc proc "$root/proc"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
    ln -sf pts/ptmx "$root/dev/ptmx"
    mkdir -p "$root/src"
    # The source package the chroot builds from: the tarball and debian/.
    (cd "$work" && dpkg-source -b "pbm2wm-$version" > /dev/null)
    cp "$work/pbm2wm_$version.orig.tar.gz" "$dsc" "$work/pbm2wm_$package_version.debian.tar.xz" "$root/src/"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true
    # The suites this machine's apt uses (updates and security among them),
    # so that the chroot builds against the same libraries.
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list "$root/etc/apt/" 2> /dev/null || true
    cp /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2> /dev/null || true
    # Only the build dependencies (apt reads them from the .dsc), then the
    # build from the source package, as a user who is not root.
    chroot "$root" sh -ec "
        export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
        apt-get update -q
        apt-get build-dep -y -q --no-install-recommends /src/$(basename "$dsc")
        useradd --create-home builder
        chown -R builder /src
        cd /src
        su builder -c 'dpkg-source -x $(basename "$dsc") pbm2wm-$version &&
            cd pbm2wm-$version && DEB_BUILD_OPTIONS=\"$options\" dpkg-buildpackage -us -uc'
    "
    find "$root/src" -maxdepth 1 -type f -name 'pbm2wm*' -exec cp {} "$work/" \;
fi

# The source package that dpkg-buildpackage made unpacks to the very tree
# it was made from.
(cd "$work" && dpkg-source --no-check -x "$dsc" unpacked > /dev/null)
if ! diff -r -x .pc "$work/pristine" "$work/unpacked" > "$work/unpacked.diff"; then
    head -n 20 "$work/unpacked.diff" >&2
    say "dpkg-source -x unpacks the source package into another tree than it was made from"
    exit 1
fi
rm -rf "$work/pristine" "$work/unpacked"

changes=$work/pbm2wm_${package_version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes
mkdir -p "$build/package"
rm -f "$build"/package/pbm2wm_*.deb
cp "$work"/pbm2wm_"$package_version"_*.deb "$build/package/"
if command -v "${LINTIAN:-lintian}" > /dev/null; then
    # Every tag that lintian shows, down to the pedantic ones, is mended or
    # overridden with the reason (debian/*lintian-overrides).
    "${LINTIAN:-lintian}" --pedantic --info --fail-on error,warning,info,pedantic "$changes"
    echo "lintian: no tag in $changes, pedantic ones included"
else
    say "lintian is not installed, so the package was not checked (Debian: apt-get install lintian)"
fi
echo "make deb${chroot_build:+-chroot}: $(ls "$build"/package/pbm2wm_"$package_version"_*.deb)"
