#!/bin/sh
# Removes what "make install" writes under a prefix, found from the install
# layout itself (cmake/install-layout.txt), so that it needs no build folder.
# PREFIX, DESTDIR and DPKG come from the environment, so that no shell
# parses their characters:
#   PREFIX=/usr/local [DESTDIR=/stage] [DPKG=dpkg] uninstall.sh
# A file that a system package owns (dpkg -S knows it, under any spelling
# of its path) is left alone and named, with the command that removes the
# package. Fails when none of the files is there.
dpkg=${DPKG:-dpkg}
if [ -z "${PREFIX:-}" ]; then
    echo "make uninstall: PREFIX is empty; give the folder that make install was given, such as PREFIX=/usr/local" >&2
    exit 1
fi
root=${DESTDIR:-}$PREFIX
# What make install writes: the layout's lines for every install and for
# make install, a man page also where it went without gzip.
layout=$(awk '$1 == "all" || $1 == "prefix" { print $2; if ($3 == "manual") print substr($2, 1, length($2) - 3) }' \
    "$(dirname "$0")/install-layout.txt")

# The spellings under which dpkg may have recorded a file: dpkg matches
# its own spelling literally. The path with ".", ".." and doubled slashes
# resolved; with its symbolic links resolved; and, on a system whose /bin,
# /sbin and /lib are links into /usr (merged /usr), both /usr/X and /X
# under the DESTDIR.
spellings_of() {  # path under the DESTDIR (or /), the DESTDIR
    plain=$(realpath -m -s -- "$2/$1")
    base=$(realpath -m -s -- "${2:-/}")
    [ "$base" = / ] && base=
    inside=${plain#"$base"}
    printf '%s\n' "$2$1" "$2$inside" "$plain" "$(realpath -m -- "$2/$1")"
    for under in "$2" "$base"; do
        case $inside in
            /usr/bin/* | /usr/sbin/* | /usr/lib*) printf '%s\n' "$under${inside#/usr}" ;;
            /bin/* | /sbin/* | /lib*) printf '%s\n' "$under/usr$inside" ;;
        esac
    done
}

# The package that owns one of the file's spellings, if any.
owner_of() {  # path under the DESTDIR, the DESTDIR
    command -v "$dpkg" > /dev/null 2>&1 || return 1
    spellings_of "$1" "$2" | while IFS= read -r spelling; do
        if found=$("$dpkg" -S "$spelling" 2> /dev/null); then
            printf '%s\n' "${found%%:*}"
            break
        fi
    done | head -n 1 | grep .
}

found=0
removed=0
status=0
for file in $layout; do
    path=$root/$file
    [ -e "$path" ] || [ -L "$path" ] || continue
    found=$((found + 1))
    if owner=$(owner_of "$PREFIX/$file" "${DESTDIR:-}"); then
        echo "make uninstall: left $path: it belongs to the system package $owner (remove that with: apt-get remove $owner)" >&2
        continue
    fi
    if rm -f -- "$path"; then removed=$((removed + 1)); else status=1; fi
done
if [ "$found" -eq 0 ]; then
    echo "make uninstall: pbm2wm is not installed under '$root' (give the PREFIX and DESTDIR that make install was given)" >&2
    exit 1
fi
# The folders of its own that install made, if nothing else is left in
# them, the deepest first.
for folder in docs/pictures docs examples ""; do
    rmdir -- "$root/share/doc/pbm2wm/$folder" 2> /dev/null
done
echo "make uninstall: removed $removed of the $found files of pbm2wm under $root"
exit "$status"
