#!/usr/bin/env bash
# img2wm's command line: one image to standard output, and folders of
# images into a folder of bitmaps, against the program as built. The
# images are made here, byte by byte (make_test_image); each bitmap is
# checked against the core run on the pixels that image holds (rgba_to_wm),
# or decoded by wm2pbm.
#
#   img2wm_cases.sh IMG2WM MAKE_TEST_IMAGE WM2PBM RGBA_TO_WM
make_image=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
wm2pbm=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rgba_to_wm=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
pbm2wm=$(dirname "$wm2pbm")/pbm2wm
tables=$(cd "$(dirname "$0")/../cli" && pwd)
# shellcheck source=../cli/cli_table.sh
source "$tables/cli_table.sh" "$1"

# ---- one image to standard output ----

"$make_image" png 21 17 1 > icon.png
"$make_image" rgba 21 17 1 > icon.rgba
"$make_image" png-rgb 13 5 2 > opaque.png
"$make_image" bmp 13 5 2 > opaque.bmp
"$make_image" gif 21 17 3 > frame.gif
"$make_image" ico 16 16 4 > two.ico
"$make_image" pale 30 20 0 > pale.png
"$make_image" dark 13 9 0 > dark.png
printf 'P1\n10 3\n0000000000\n1111111111\n1010101010\n' > ten.pbm
"$pbm2wm" ten.pbm > ten.wm
printf '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"><rect width="10" height="20"/></svg>' > tall.svg
printf 'not an image\n' > text.png
printf 'not XML at all' > bad.svg
: > empty.png
head -c 40 icon.png > cut.png
head -c 100 opaque.bmp > cut.bmp
# GIF89a, a 4 x 4 screen, no colour table, then the trailer: no frame.
printf 'GIF89a\004\000\004\000\000\000\000;' > no_frame.gif
# A PNG whose header claims 100000 x 100000 pixels.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\001\206\240\000\001\206\240\010\006\000\000\000\000\000\000\000' > huge.png
mkdir x.png
# Past the most bytes an image within the limits takes: refused by its
# size, unread (a sparse file, of no blocks).
truncate -s 513M sparse.png

# The core on the same pixels: what the bitmap must be, bit for bit.
core() { "$rgba_to_wm" "$@" < "$last_rgba"; }
last_rgba=icon.rgba
icon_hex=$(core icon 128 21 17 | hex_of)
silhouette_hex=$(core silhouette 200 21 17 | hex_of)
photo_hex=$(core photo 128 21 17 | hex_of)
auto_hex=$(core auto 128 21 17 | hex_of)
expected_hex() {
    case $1 in
        icon) printf '%s' "$icon_hex" ;;
        silhouette) printf '%s' "$silhouette_hex" ;;
        photo) printf '%s' "$photo_hex" ;;
        auto) printf '%s' "$auto_hex" ;;
        ten) hex_of ten.wm ;;
        *) printf '%s' "$1" ;;
    esac
}

run_table "png, the core's bitmap of its pixels   | icon.png                      | none     | capture | 0 | hex:auto       | empty | 0
auto named                             | --method auto icon.png        | none     | capture | 0 | hex:auto       | empty | 0
icon named                             | --method icon icon.png        | none     | capture | 0 | hex:icon       | empty | 0
from standard input                    | (none)                        | icon.png | capture | 0 | hex:auto       | empty | 0
from standard input as -               | -                             | icon.png | capture | 0 | hex:auto       | empty | 0
silhouette at 200                      | --method silhouette --threshold 200 icon.png | none | capture | 0 | hex:silhouette | empty | 0
written with =                         | --method=silhouette --threshold=200 icon.png | none | capture | 0 | hex:silhouette | empty | 0
shortened as the library's options     | --meth photo icon.png         | none     | capture | 0 | hex:photo      | empty | 0
PBM through the project's reader       | ten.pbm                       | none     | capture | 0 | hex:ten        | empty | 0
the bitmap itself, the same bytes      | ten.wm                        | none     | capture | 0 | hex:ten        | empty | 0
never up                               | --size 4096 icon.png          | none     | capture | 0 | hex:auto       | empty | 0
a pale glyph kept by default           | pale.png                      | none     | capture | 0 | re:.           | empty | 0
a blank result is said, not a failure  | --method icon pale.png        | none     | capture | 0 | re:.           | ^img2wm: pale\.png: the bitmap is blank, all but white; try --method auto, --method silhouette or a higher --threshold$ | 1
a threshold alone is the icon method's | --threshold 128 pale.png      | none     | capture | 0 | re:.           | ^img2wm: pale\.png: the bitmap is blank, all but white; try --method auto, --method silhouette or a higher --threshold$ | 1
so is an all-black one                 | --threshold 200 dark.png      | none     | capture | 0 | re:.           | ^img2wm: dark\.png: the bitmap is all but black; try --method auto or a lower --threshold$ | 1
0 bytes                                | empty.png                     | none     | capture | 1 | empty | ^img2wm: empty\.png: it is empty$ | 1
text named .png                        | text.png                      | none     | capture | 1 | empty | ^img2wm: text\.png: its content is no image known here \(PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM\)$ | 1
a cut PNG                              | cut.png                       | none     | capture | 1 | empty | ^img2wm: cut\.png: it is cut short or damaged: its PNG chunks do not reach the image's end \(IEND\)$ | 1
a BMP cut in its rows                  | cut.bmp                       | none     | capture | 1 | empty | ^img2wm: cut\.bmp: it is cut short: its rows end before the image's last$ | 1
a GIF with no frame                    | no_frame.gif                  | none     | capture | 1 | empty | ^img2wm: no_frame\.gif: it has no image$ | 1
a header past the limits               | huge.png                      | none     | capture | 1 | empty | ^img2wm: huge\.png: it is 100000x100000 pixels, larger than the limits \(16384 pixels a side, 100 megapixels\)$ | 1
an SVG that is not XML                 | bad.svg                       | none     | capture | 1 | empty | ^img2wm: bad\.svg: | 1
a folder named x.png                   | x.png                         | none     | capture | 1 | empty | ^img2wm: x\.png: is a directory, not an image$ | 1
a full device, from PBM                | ten.pbm                       | none     | full    | 1 | empty | ^img2wm: write error: No space left on device$ | 1
a file past 512 MiB, by its size        | sparse.png                    | none     | capture | 1 | empty | ^img2wm: sparse\.png: it holds more than 512 MiB, more than any image within the limits$ | 1
a missing file                         | missing.png                   | none     | capture | 1 | empty | ^img2wm: missing\.png: No such file or directory$ | 1
a full device                          | icon.png                      | none     | full    | 1 | empty | ^img2wm: write error: No space left on device$ | 1
an unknown method, with the choices    | --method dots icon.png        | none     | capture | 1 | empty | ^img2wm: --method takes auto, icon, silhouette or photo, not 'dots'$ | 1
auto takes no threshold                | --threshold 200 --method auto icon.png | none | capture | 1 | empty | ^img2wm: --method auto chooses each image's threshold itself; give --threshold with --method icon, silhouette or photo$ | 1
a threshold out of range               | --threshold 0 icon.png        | none     | capture | 1 | empty | ^img2wm: --threshold takes a whole number from 1 to 255, not '0'$ | 1
a size out of range                    | --size 4097 icon.png          | none     | capture | 1 | empty | ^img2wm: --size takes a whole number from 1 to 4096, not '4097'$ | 1
a size that is no number               | --size 4x icon.png            | none     | capture | 1 | empty | ^img2wm: --size takes a whole number from 1 to 4096, not '4x'$ | 1
jobs out of range                      | -j 0 -o out icon.png          | none     | capture | 1 | empty | ^img2wm: -j takes a whole number from 1 to 256, not '0'$ | 1
an option without its value            | icon.png --threshold          | none     | capture | 1 | empty | ^img2wm: --threshold needs a value; img2wm --help lists the options$ | 1
-o without a source                    | -o out                        | none     | capture | 1 | empty | ^usage: img2wm .* -o DEST SOURCE\.\.\.$ | 1
two files without -o                   | icon.png icon.png             | none     | capture | 1 | empty | ^img2wm: too many arguments \(2\); usage: img2wm \[--method=M\] \[--threshold=T\] \[--size=S\] \[FILE\]; | 1"
# A run that gives a bitmap of this size, and says nothing: name, width,
# height, the arguments.
sized_case() {
    local name=$1 width=$2 height=$3
    shift 3
    "$program" "$@" > out.bin 2> err.txt
    check "$name" test "$? $(head -c 12 out.bin | hex_of) $(wc -c < err.txt)" = "0 f10040bb$(printf '%08x%08x' "$width" "$height") 0"
}
sized_case "an SVG's longer side at 48" 24 48 tall.svg
sized_case "an SVG drawn at --size" 50 100 --size 100 tall.svg
sized_case "an ICO's largest entry without --size" 32 32 --method silhouette two.ico
sized_case "an ICO's smallest entry at --size" 16 16 --method silhouette --size 16 two.ico
sized_case "else the next larger one, scaled down to the size" 17 17 --method silhouette --size 17 two.ico
sized_case "a raster scaled down to --size" 8 8 --method silhouette --size 8 two.ico
sized_case "a GIF's frame on its screen" 24 19 frame.gif
# A header's claim is refused before any allocation: in 256 MiB (the
# sanitizers' shadow memory needs more).
if [ -z "${PBM2WM_SANITIZED:-}" ]; then
    (ulimit -v 262144 && exec "$program" huge.png) > out.bin 2> err.txt
    check "a header past the limits is refused in 256 MiB" test "$? $(grep -c 'larger than the limits' err.txt)" = "1 1"
fi
# The GIF's frame sits at (2, 1) on its screen: the screen's first row and
# first two columns are transparent, white.
"$program" frame.gif | "$wm2pbm" --plain > frame.pbm
check "a GIF's screen outside its frame is white" \
    test "$(sed -n 3p frame.pbm | tr -d ' ')$(sed -n '4,$p' frame.pbm | cut -c 1-2 | sort -u)" = "$(repeat 0 24)00"
shared_rows img2wm icon.png "a bitmap is binary data, which would garble it; redirect it to a file or a pipe, as in: img2wm icon\\.png > icon\\.wm \\(or give a folder: img2wm -o DEST FILE\\.\\.\\.\\)"

# ---- folders ----

# The summary's headline and lines, with standard error apart.
folder() { "$program" "$@" > summary.txt 2> err.txt; }
headline() { sed -n 1p summary.txt; }
# Every file under a folder, and whether any .part is left.
tree_of() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' '); }
no_part_left() { [ -z "$(find "$@" -name '*.part')" ]; }
# Waits (5 s at most) until the run catches the signal: it sets its
# handler as its folder run starts, which on a loaded machine can come after
# a short delay, and until then a background job ignores SIGINT.
catches() {  # process id, signal name
    local mask number
    number=$(kill -l "$2")
    for _ in $(seq 500); do
        mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2> /dev/null) || return 0
        [ -z "$mask" ] && return 0
        (( (16#$mask >> (number - 1)) & 1 )) && return 0
        sleep 0.01
    done
}

mkdir -p icons/sub icons/empty
cp icon.png icons/a.png
cp opaque.bmp icons/sub/b.bmp
cp frame.gif icons/sub/c.gif
cp ten.pbm icons/d.pbm
cp pale.png icons/pale.png
cp dark.png icons/dark.png
cp icon.png icons/noext
printf '[Icon Theme]\n' > icons/index.theme
ln -s a.png icons/link.png
folder -o out icons
check "a folder: each image converted, named, the link counted" \
    test "$? $(headline)" = "0 img2wm: 7 of 7 files converted into out; 0 failed; symbolic links not followed: 1"
check "the tree mirrored under the folder's name" \
    test "$(tree_of out)" = "./icons ./icons/a.wm ./icons/d.wm ./icons/dark.wm ./icons/noext.wm ./icons/pale.wm ./icons/sub ./icons/sub/b.wm ./icons/sub/c.wm "
check "each bitmap as one file gives it" cmp -s out/icons/a.wm <("$program" icon.png)
check "a PBM's bitmap as pbm2wm gives it" cmp -s out/icons/d.wm ten.wm
check "by default no blank result nor all-black one, a file not read listed" \
    test "$(sed -n '2,$p' summary.txt | tr '\n' '|')" = "not read (not an image): icons/index.theme|"
check "no progress when standard error is not a terminal" test ! -s err.txt
if command -v script > /dev/null; then
    script -qec "$(printf '%q -o ttyout icons' "$program")" /dev/null < /dev/null > tty.txt 2>&1
    check "on a terminal, a progress line: done of total, rate, time left" grep -q $'\rimg2wm: 7 of 7, [0-9]* a second, 0 s left' tty.txt
fi
folder --method icon -o outicon icons
check "by the icon method a blank result named, an all-black one not at 128" \
    test "$(sed -n '2,$p' summary.txt | tr '\n' '|')" = "blank (try --method auto, --method silhouette or a higher --threshold): icons/pale.png|not read (not an image): icons/index.theme|"
folder --threshold 200 -o out200 icons
check "all black named (a width not a multiple of 8)" grep -qx 'all black (try --method auto or a lower --threshold): icons/dark.png' summary.txt

# A rerun converts only what is newer than its bitmap, and says so.
folder -o out icons
check "a rerun converts nothing new, and says how many it skipped" \
    test "$? $(headline)" = "0 img2wm: 0 of 0 files converted into out; 7 up to date, skipped; 0 failed; symbolic links not followed: 1"
touch -d '+1 minute' icons/a.png
folder -o out icons
check "a source newer than its bitmap is converted again" test "$(headline)" = \
    "img2wm: 1 of 1 files converted into out; 6 up to date, skipped; 0 failed; symbolic links not followed: 1"
# A source that breaks keeps its old bitmap, reported stale; a bitmap whose
# source is gone is named; nothing in DEST is removed.
printf 'broken' > icons/sub/b.bmp
touch -d '+2 minutes' icons/sub/b.bmp
rm icons/sub/c.gif
folder -o out icons
check "a failed source's old bitmap is stale, a gone source's bitmap named, both kept" test \
    "$? $(sed -n '2,$p' summary.txt | grep -v '^blank\|^not read' | tr '\n' '|') $(ls out/icons/sub | tr '\n' ' ')" = \
    "1 failed: icons/sub/b.bmp: its content is no image known here (PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM)|stale (its source failed; the bitmap is an earlier run's): out/icons/sub/b.wm|no source (the bitmap's source is gone): out/icons/sub/c.wm| b.wm c.wm "
cp opaque.bmp icons/sub/b.bmp
cp frame.gif icons/sub/c.gif

# Files named as sources go into DEST itself; two sources of one bitmap
# name: the first by name writes it, the other fails, naming it.
mkdir clash
cp icon.png clash/same.png
cp frame.gif clash/same.gif
folder -o files icon.png frame.gif clash
check "files as sources: their bitmaps in DEST; a clash named" test "$? $(tree_of files) $(sed -n 2p summary.txt)" = \
    "1 ./clash ./clash/same.wm ./frame.wm ./icon.wm  failed: clash/same.png: its bitmap would be the same as that of clash/same.gif"
check "files as sources: each bitmap as one file gives it" cmp -s files/icon.wm <("$program" icon.png)

# The same summary and bitmaps on one thread and on eight.
folder -j 1 -o one icons
cp summary.txt one.txt
folder -j 8 -o eight icons
check "-j 1 and -j 8: the same summary" test "$(sed 's/ one;/ X;/' one.txt)" = "$(sed 's/ eight;/ X;/' summary.txt)"
check "-j 1 and -j 8: the same bitmaps" diff -r one eight

check "DEST inside SOURCE refused, nothing made" test \
    "$(folder -o icons/out icons; echo "$? $(cat err.txt)") $(test -e icons/out && echo made)" = \
    "1 img2wm: icons/out lies inside the source folder icons; give the bitmaps a folder of their own "
check "DEST the source itself refused" test "$(folder -o icons/ icons; echo $?)" = 1

# Names that shells and patterns take for something else, taken as they are.
mkdir -p -- -dash '[x]' $'esc\e[1A\e[2Kape'
cp icon.png -- -dash/a.png
cp icon.png '[x]/a.png'
cp text.png $'esc\e[1A\e[2Kape/a\\nb.png'
cp text.png $'esc\e[1A\e[2Kape/a\nb.png'
folder -o -dest -- -dash
check "a SOURCE and a DEST that start with -" test "$? $(tree_of ./-dest)" = "0 ./-dash ./-dash/a.wm "
folder -o brackets '[x]'
check "a folder named [x] mirrored as it is" test -f 'brackets/[x]/a.wm'
folder -o slashes icons//
check "SOURCE// mirrored as SOURCE" test "$(tree_of slashes)" = "$(tree_of one)"
folder -o controls $'esc\e[1A\e[2Kape'
check "control characters escaped, a backslash-n and a line feed told apart" test "$? $(cat summary.txt)" = \
    "1 img2wm: 0 of 2 files converted into controls; 2 failed; symbolic links not followed: 0
failed: esc\\x1B[1A\\x1B[2Kape/a\\\\nb.png: its content is no image known here (PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM)
failed: esc\\x1B[1A\\x1B[2Kape/a\\nb.png: its content is no image known here (PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM)"

# Bad input, one file each, beside good ones, in one run.
mkdir -p bad/cuts
cp icon.png bad/good.png
cp tall.svg bad/drawn.svg
cp empty.png text.png no_frame.gif huge.png bad.svg bad/
# A PBM cut in its raster fails through the project's own reader.
printf 'P4\n16 3\n\001\002' > bad/cut.pbm
mkdir bad/folder.png
# A PNG cut at the end of each of its chunks but the last.
chunk_ends=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 8
while at < len(data):
    length = struct.unpack(">I", data[at:at + 4])[0]
    at += 12 + length
    print(at)' icon.png)
for end in 8 $chunk_ends; do
    [ "$end" -lt "$(wc -c < icon.png)" ] && head -c "$end" icon.png > "bad/cuts/cut$end.png"
done
# A PNG cut inside its pixels, and a BMP cut in its rows: decoders give
# such files' missing rows without a word.
head -c "$(($(wc -c < icon.png) - 30))" icon.png > bad/cuts/cut_in_idat.png
head -c "$(($(wc -c < opaque.bmp) - 1))" opaque.bmp > bad/cuts/cut_in_rows.bmp
cuts=$(ls bad/cuts | wc -l)
folder -j 2 -o badout bad
check "bad input: each named, the good converted, status 1, no .part" test \
    "$? $(headline) $(grep -c '^failed: bad/' summary.txt) $(ls badout/bad | tr '\n' ' ')$(no_part_left badout && echo clean)" = \
    "1 img2wm: 2 of $((cuts + 8)) files converted into badout; $((cuts + 6)) failed; symbolic links not followed: 0 $((cuts + 6)) cuts drawn.wm good.wm clean"
for reason in 'cut.pbm: image data ends early, in row 2 of 3' 'cuts/cut_in_idat.png: it is cut short' 'cuts/cut_in_rows.bmp: it is cut short' 'empty.png: it is empty' 'huge.png: it is 100000x100000 pixels' 'no_frame.gif: it has no image' 'text.png: its content is no image'; do
    check "bad input named with its reason: $reason" grep -q "^failed: bad/$reason" summary.txt
done

# A file its user may not read, alone and beside a good one. Root reads
# any, so as root the program runs as nobody (setpriv), from a copy nobody
# may run, in a folder nobody may write.
if [ "$(id -u)" != 0 ] || command -v setpriv > /dev/null; then
    as_user=()
    copy=$program
    mkdir -m 777 shared shared/locked
    cp icon.png shared/locked/good.png
    printf 'x' > shared/locked/secret.png
    chmod 000 shared/locked/secret.png
    if [ "$(id -u)" = 0 ]; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod 755 .
        cp "$program" shared/img2wm
        chmod 755 shared/img2wm
        copy=$PWD/shared/img2wm
    fi
    (cd shared && "${as_user[@]}" "$copy" locked/secret.png > out.bin 2> err.txt)
    check "an unreadable file is named with the system's reason" test "$? $(cat shared/err.txt)" = "1 img2wm: locked/secret.png: Permission denied"
    (cd shared && "${as_user[@]}" "$copy" -o out locked > summary.txt)
    check "an unreadable file in a folder run: named, the other converted" test "$? $(sed -n 2p shared/summary.txt) $(ls shared/out/locked)" = \
        "1 failed: locked/secret.png: Permission denied good.wm"
else
    echo "setpriv(1) is not installed: an unreadable file is not tried as a user (Debian: apt-get install util-linux)"
fi

# Interrupted: no .part left, and a rerun finishes the job.
# Each SVG drawn at 4096 pixels takes a while: the signal meets a run.
mkdir many
{
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">'
    for i in $(seq 1 300); do printf '<circle cx="5" cy="5" r="%d" fill="none" stroke="red"/>' "$i"; done
    printf '</svg>'
} > many/slow.svg
for i in $(seq 1 40); do cp many/slow.svg "many/$i.svg"; done
for signal in INT TERM HUP; do
    rm -rf "stopped$signal"
    "$program" -j 2 --size 4096 -o "stopped$signal" many > /dev/null 2>&1 &
    pid=$!
    catches "$pid" "$signal"
    sleep 1
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    check "SIG$signal ends the run by the signal, no .part left" test "$status $(no_part_left "stopped$signal" && echo clean)" = "$((128 + $(kill -l "$signal"))) clean"
done
# Many files, a .part made every few milliseconds: a signal meets workers
# making theirs.
mkdir small
for i in $(seq 1 150); do ln many/slow.svg "small/$i.svg"; done
for delay in 0.05 0.1 0.2 0.3; do
    rm -rf stoppedsmall
    "$program" -j 2 --size 128 -o stoppedsmall small > /dev/null 2>&1 &
    pid=$!
    catches "$pid" INT
    sleep "$delay"
    kill -s INT "$pid"
    wait "$pid"
    status=$?
    check "SIGINT while files are being made, after $delay s: no .part left" test "$status $(no_part_left stoppedsmall && echo clean)" = "130 clean"
done
folder --size 4096 -o stoppedINT many
check "a rerun after an interrupt finishes the job" test "$? $(ls stoppedINT/many | wc -l)" = "0 41"

finish
