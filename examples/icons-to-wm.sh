#!/usr/bin/env bash
# Converts every icon under a folder into a CMU window manager bitmap, in a
# folder of its own that mirrors the source tree:
#   bash icons-to-wm.sh WAY SOURCE DESTINATION
# WAY is how an image becomes black and white, as in the README's recipes:
#   icon        put on white, then a threshold at 50% (icons, logos)
#   silhouette  every opaque pixel black, every transparent one white
#   photo       put on white, then dithered
# It takes the PNG, SVG, SVGZ, GIF, JPEG and PBM files under SOURCE (the
# first frame of an animated GIF; an SVG at its own size) and writes
# DESTINATION/PATH.wm for SOURCE/PATH.EXT. Symbolic links are not followed
# (an icon theme is mostly links to its own files), so each file is
# converted once. Each bitmap is written under a temporary name and renamed
# when its conversion succeeded. As many conversions run at once as there
# are cores; on a terminal, a running count shows how far it is.
# It ends with a summary: how many were converted, each file that failed
# and why, and each bitmap that came out all white or all black from a
# source that was not of one colour (a light glyph through "icon", say:
# "silhouette" keeps it).
# Exit status: 0 when every file was converted; 1 when any failed, or on a
# wrong command line.
# Needs pbm2wm, ImageMagick's convert and, for SVG, rsvg-convert (Debian:
# apt-get install --no-install-recommends imagemagick librsvg2-bin).
set -uo pipefail
me=icons-to-wm
# One conversion a core already: ImageMagick's own threads would only
# contend for the same cores.
export MAGICK_THREAD_LIMIT=1

# A name shown on one line, whatever it holds.
shown() {
    local name=${1//\\/\\\\}
    name=${name//$'\n'/\\n}
    name=${name//$'\t'/\\t}
    name=${name//$'\r'/\\r}
    printf '%s' "$name"
}

# The black-and-white PBM of one source on standard output. The image comes
# in on standard input, with its format named, so that no character of its
# file name is read by ImageMagick as an instruction (a name may start with
# "png:", end with "[0]" or start with "@").
to_pbm() {  # way, source, extension in lower case
    local format=$3 way=()
    case $1 in
        icon) way=(-background white -alpha remove -alpha off -colorspace Gray -threshold 50%) ;;
        silhouette) way=(-alpha extract -threshold 50% -negate) ;;
        photo) way=(-background white -alpha remove -alpha off -colorspace Gray -dither FloydSteinberg -remap pattern:gray50) ;;
    esac
    case $format in
        pbm) cat < "$2"; return ;;
        svg | svgz) rsvg-convert < "$2" | convert 'png:-[0]' "${way[@]}" pbm:-; return ;;
        jpg) format=jpeg ;;
    esac
    convert "$format:-[0]" "${way[@]}" pbm:- < "$2"
}

# How many colours the source shows (transparency counted), rendered as
# for its conversion: 1 for an image of one colour.
source_colours() {  # source, extension in lower case
    case $2 in
        pbm) convert 'pbm:-[0]' -format '%k' info: < "$1" ;;
        svg | svgz) rsvg-convert < "$1" | convert 'png:-[0]' -format '%k' info: ;;
        jpg) convert 'jpeg:-[0]' -format '%k' info: < "$1" ;;
        *) convert "$2:-[0]" -format '%k' info: < "$1" ;;
    esac
}

# "white" or "black" for a bitmap all of one colour, else nothing: rows of
# whole bytes after the 14-byte header, white as 1, the bits after each
# row's last pixel white.
blank_colour() {  # bitmap
    od -An -v -tu1 "$1" | awk '
        { for (i = 1; i <= NF; i++) byte[n++] = $i }
        END {
            width = byte[4] * 16777216 + byte[5] * 65536 + byte[6] * 256 + byte[7]
            stride = int((width + 7) / 8)
            fill = (width % 8) ? 2 ^ (8 - width % 8) - 1 : 0
            white = black = 1
            for (i = 14; i < n; i++) {
                last = (i - 14) % stride == stride - 1
                if (byte[i] != 255) white = 0
                if (byte[i] != (last ? fill : 0)) black = 0
            }
            if (n > 14 && white) print "white"; else if (n > 14 && black) print "black"
        }'
}

# One file: converted under a temporary name, renamed on success. Prints a
# record for the summary in one write, NUL-ended, its fields parted by 0x1F
# (so that an empty one stays): its result, the reason, the file's path
# under SOURCE.
convert_one() {  # way, source folder, destination folder, source file
    local way=$1 file=$4 path=${4#"$2"/} extension result=ok reason= colour
    bitmap=$3/${path%.*}.wm
    extension=${file##*.}
    extension=${extension,,}
    trap 'rm -f "$bitmap.part"' EXIT
    if [ ! -d "${bitmap%/*}" ] && ! reason=$(mkdir -p "${bitmap%/*}" 2>&1); then
        result=failed
    elif reason=$({ to_pbm "$way" "$file" "$extension" | pbm2wm > "$bitmap.part"; } 2>&1) &&
        mv -f "$bitmap.part" "$bitmap"; then
        colour=$(blank_colour "$bitmap")
        if [ -n "$colour" ] && [ "$(source_colours "$file" "$extension" 2> /dev/null)" != 1 ]; then
            result=$colour
        fi
    else
        result=failed
        # The first line said, without ImageMagick's temporary file and the
        # place in its source.
        reason=$(printf '%s\n' "$reason" | grep -m 1 . | tr '\t\r\037' '   ' |
            sed -e "s| \`/tmp/magick-[^']*'||" -e 's| @ [a-z]*/[^ ]*$||')
    fi
    printf '%s\037%s\037%s\0' "$result" "$reason" "$path"
}

if [ "${1:-}" = --one ]; then
    shift
    convert_one "$@"
    exit 0
fi

usage="usage: bash $0 icon|silhouette|photo SOURCE DESTINATION"
case ${1:-} in
    -h | --help) echo "$usage"; exit 0 ;;
    icon | silhouette | photo) ;;
    *) echo "$me: the first word is the way, icon, silhouette or photo; $usage" >&2; exit 1 ;;
esac
if [ $# -ne 3 ]; then
    echo "$me: $usage" >&2
    exit 1
fi
way=$1
source=${2%/}
destination=${3%/}
[ -n "$source" ] || source=/
if [ ! -d "$source" ]; then
    echo "$me: $(shown "$source"): is not a folder" >&2
    exit 1
fi
for tool in pbm2wm convert; do
    command -v "$tool" > /dev/null || { echo "$me: $tool was not found (Debian: apt-get install --no-install-recommends imagemagick; pbm2wm from its package or make install)" >&2; exit 1; }
done
if ! mkdir -p -- "$destination"; then
    echo "$me: $(shown "$destination"): the folder cannot be made" >&2
    exit 1
fi
# The bitmaps go to a folder of their own: never into the source tree
# itself (a system theme's folder belongs to its package).
if [ "$(cd "$source" && pwd -P)" = "$(cd "$destination" && pwd -P)" ]; then
    echo "$me: the destination is the source folder; give the bitmaps a folder of their own" >&2
    exit 1
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# Every file once, in a stable order; a name whose bitmap another file of
# the same folder already takes (icon.png and icon.svg) fails, naming it.
find -H "$source" -type f \( -iname '*.png' -o -iname '*.svg' -o -iname '*.svgz' -o -iname '*.gif' \
    -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.pbm' \) -print0 | sort -z > "$work/all"
links=$(find -H "$source" -type l -printf . | wc -c)
declare -A taken=()
: > "$work/queue"
: > "$work/clashes"
while IFS= read -r -d '' file; do
    bitmap=${file%.*}.wm
    if [ -n "${taken[$bitmap]+set}" ]; then
        printf 'failed\037its bitmap would be the same as that of %s\037%s\0' \
            "$(shown "${taken[$bitmap]#"$source"/}")" "${file#"$source"/}" >> "$work/clashes"
    else
        taken[$bitmap]=$file
        printf '%s\0' "$file" >> "$work/queue"
    fi
done < "$work/all"
total=$(tr -cd '\0' < "$work/all" | wc -c)

converted=0
done_count=0
failures=()
blanks=()
on_terminal=
[ -t 2 ] && on_terminal=1
while IFS=$'\037' read -r -d '' result reason path; do
    done_count=$((done_count + 1))
    case $result in
        ok) converted=$((converted + 1)) ;;
        white | black)
            converted=$((converted + 1))
            blanks+=("all $result, though its source is not: $(shown "$path")") ;;
        *) failures+=("failed: $(shown "$path"): ${reason:-no reason given}") ;;
    esac
    [ -n "$on_terminal" ] && printf '\r%s: %d of %d' "$me" "$done_count" "$total" >&2
done < <(cat "$work/clashes"
         xargs -0 -r -n 1 -P "$(nproc 2> /dev/null || echo 2)" bash "$0" --one "$way" "$source" "$destination" < "$work/queue")
[ -n "$on_terminal" ] && [ "$total" -gt 0 ] && printf '\n' >&2

# Failures, then blank bitmaps, each list in the order of the names.
echo "$me: $converted of $total files converted into $(shown "$destination"); ${#failures[@]} failed; symbolic links not followed: $links"
[ "${#failures[@]}" -eq 0 ] || printf '%s\n' "${failures[@]}" | LC_ALL=C sort
[ "${#blanks[@]}" -eq 0 ] || printf '%s\n' "${blanks[@]}" | LC_ALL=C sort
[ "${#failures[@]}" -eq 0 ]
