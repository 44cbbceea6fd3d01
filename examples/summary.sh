#!/bin/sh
# One line on what a conversion made: the header's fields and the sizes.
#   summary.sh INPUT.pbm OUTPUT.wm
input=$1
output=$2
set -- $(od -An -v -tu1 -N14 "$output")
[ $# -eq 14 ] || { echo "summary: $output has no 14-byte header" >&2; exit 1; }
magic=$(printf '%02X%02X%02X%02X' "$1" "$2" "$3" "$4")
width=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
height=$(( ($9 << 24) | (${10} << 16) | (${11} << 8) | ${12} ))
depth=$(( (${13} << 8) | ${14} ))
size=$(wc -c < "$output" | tr -d ' ')
echo "$input -> $output: magic $magic, $width x $height, depth $depth, $size bytes (14 header + $((size - 14)) raster)"
