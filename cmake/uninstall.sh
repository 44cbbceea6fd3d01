#!/bin/sh
# Removes what "make install" writes under a prefix, found from the install
# layout itself (cmake/packaging.cmake), so that it needs no build folder:
#   uninstall.sh DESTDIR PREFIX [DPKG]
# A file that a system package owns (dpkg -S knows it) is left alone and
# named. Fails when none of the files is there.
destdir=$1
prefix=$2
dpkg=${3:-dpkg}
root=$destdir$prefix
layout="bin/pbm2wm bin/wm2pbm
share/man/man1/pbm2wm.1.gz share/man/man1/pbm2wm.1
share/man/man1/wm2pbm.1.gz share/man/man1/wm2pbm.1
share/doc/pbm2wm/LICENSE share/doc/pbm2wm/README.md"
found=0
status=0
for file in $layout; do
    path=$root/$file
    [ -e "$path" ] || [ -L "$path" ] || continue
    found=$((found + 1))
    if command -v "$dpkg" > /dev/null 2>&1 && owner=$("$dpkg" -S "$path" 2> /dev/null); then
        echo "make uninstall: left $path: it belongs to the system package ${owner%%:*}" >&2
        continue
    fi
    rm -f "$path" || status=1
done
if [ "$found" -eq 0 ]; then
    echo "make uninstall: pbm2wm is not installed under '$root' (give the PREFIX and DESTDIR that make install was given)" >&2
    exit 1
fi
# The folder of its own that install made, if nothing else is left in it.
rmdir "$root/share/doc/pbm2wm" 2> /dev/null
exit "$status"
