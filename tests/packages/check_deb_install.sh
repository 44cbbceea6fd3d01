#!/usr/bin/env bash
# The Debian package that "make deb" built, on this machine, as root:
# installed with apt (its dependencies with it), its autopkgtest run on it
# with the null runner, left alone by "make uninstall PREFIX=/usr", and
# removed with apt without a file of it left behind.
#   check_deb_install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "$1" && pwd)
package_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
deb=$build/package/pbm2wm_${package_version}_$(dpkg --print-architecture).deb
dsc=$build/debian/pbm2wm_$package_version.dsc
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
export DEBIAN_FRONTEND=noninteractive

apt-get install -y -q "$deb" > "$scratch/install.log" 2>&1 || { tail -n 20 "$scratch/install.log"; fail "apt could not install $deb"; exit 1; }
[ "$(dpkg-query -W -f '${Version}' pbm2wm)" = "$package_version" ] || fail "apt did not install pbm2wm $package_version"
dpkg-query -L pbm2wm | while read -r path; do [ -f "$path" ] && echo "$path"; done > "$scratch/files"
for program in pbm2wm wm2pbm img2wm; do
    grep -qx "/usr/bin/$program" "$scratch/files" || fail "the package does not install /usr/bin/$program"
done

# The package's own tests, on the installed programs.
if ! autopkgtest "$deb" "$dsc" -- null > "$scratch/autopkgtest.log" 2>&1; then
    tail -n 30 "$scratch/autopkgtest.log"
    fail "autopkgtest failed on $deb"
fi
grep -q '^programs  *PASS' "$scratch/autopkgtest.log" || fail "autopkgtest did not pass the programs test: $(tail -n 3 "$scratch/autopkgtest.log")"

# make uninstall takes nothing of a system package, and says so.
make uninstall PREFIX=/usr > "$scratch/uninstall.log" 2>&1 || true
while read -r path; do
    [ -f "$path" ] || fail "make uninstall PREFIX=/usr removed the package's $path"
done < "$scratch/files"
grep -q 'belongs to the system package pbm2wm (remove that with: apt-get remove pbm2wm)' "$scratch/uninstall.log" ||
    fail "make uninstall did not name the package: $(tail -n 2 "$scratch/uninstall.log")"

apt-get purge -y -q pbm2wm > "$scratch/purge.log" 2>&1 || { tail -n 20 "$scratch/purge.log"; fail "apt could not remove pbm2wm"; }
! dpkg-query -W pbm2wm > /dev/null 2>&1 || [ -z "$(dpkg-query -W -f '${Status}' pbm2wm | grep ' installed')" ] ||
    fail "pbm2wm is still installed"
while read -r path; do
    [ ! -e "$path" ] || fail "removing the package left $path"
done < "$scratch/files"
[ ! -e /usr/share/pbm2wm ] && [ ! -e /usr/share/doc/pbm2wm ] || fail "removing the package left its folders"

[ "$failed" -eq 0 ] && echo "deb install: $deb installs, passes autopkgtest, is left by make uninstall and removes cleanly ($(wc -l < "$scratch/files") files)"
exit "$failed"
