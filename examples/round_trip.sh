#!/bin/sh
# Converts a bitmap back to PBM and forward again, and says whether the
# round trip gave the very same bitmap.
#   round_trip.sh BUILD_DIR BITMAP.wm
build=$1
bitmap=$2
back=${bitmap%.wm}-back.pbm
again=${bitmap%.wm}-again.wm
"$build/wm2pbm" "$bitmap" > "$back" || exit 1
"$build/pbm2wm" "$back" > "$again" || exit 1
if cmp -s "$bitmap" "$again"; then
    echo "$bitmap -> $back -> $again: the same $(wc -c < "$again" | tr -d ' ') bytes; the round trip is exact"
else
    echo "$bitmap -> $back -> $again: the bitmaps differ" >&2
    exit 1
fi
