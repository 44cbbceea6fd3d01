#!/bin/sh
# The time, in seconds since 1970, that the packages' files are dated by,
# the same for every build of one commit:
#   source_date.sh SOURCE_TREE BUILD_DIR
# SOURCE_DATE_EPOCH where it is set; else the tree's own record of its
# commit (cmake/source-date.txt, which git archive fills in, so a release
# tarball carries it); else, where the tree is a git checkout of its own,
# its last commit's time; else the release date (BUILD_DIR/release-epoch).
tree=$1
build=$2
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    exit 0
fi
recorded=$(cat "$tree/cmake/source-date.txt" 2> /dev/null)
case $recorded in
    '' | *[!0-9]*) ;;
    *) echo "$recorded"; exit 0 ;;
esac
# Not the date of another checkout that happens to hold this tree.
if top=$(git -C "$tree" rev-parse --show-toplevel 2> /dev/null) && [ "$top" -ef "$tree" ]; then
    git -C "$tree" log -1 --format=%ct
    exit 0
fi
cat "$build/release-epoch"
