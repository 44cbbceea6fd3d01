#!/usr/bin/env bash
# img2wm.exe on Windows (under Wine): images decoded by the system's own
# decoders (WIC) give the bitmaps the core gives on their pixels, bit for
# bit, as the Linux program does (a JPEG within 2%); bad input is named;
# folder runs mirror their tree. The images are made here by the build's
# own tools (Windows programs too, run the same way) and, the JPEG, by
# Pillow:
#
#   img2wm_wine_cases.sh IMG2WM.exe MAKE_TEST_IMAGE.exe WM2PBM.exe RGBA_TO_WM.exe [EMULATOR...]
helpers=()
for helper in "$2" "$3" "$4"; do helpers+=("$(cd "$(dirname "$helper")" && pwd)/$(basename "$helper")"); done
img2wm=$1
shift 4
tables=$(cd "$(dirname "$0")/../cli" && pwd)
jpeg_tool=$(cd "$(dirname "$0")" && pwd)/write_test_jpeg.py
# shellcheck source=../cli/cli_table.sh
source "$tables/cli_table.sh" "$img2wm" "$@"

make_image() { "${runner[@]}" "${helpers[0]}" "$@"; }
wm2pbm() { "${runner[@]}" "${helpers[1]}" "$@"; }
core() { "${runner[@]}" "${helpers[2]}" "$@"; }
img2wm() { "${runner[@]}" "$program" "$@"; }

# ---- the images ----

make_image png 21 17 1 > icon.png            # partial alpha
make_image rgba 21 17 1 > icon.rgba
make_image png-rgb 13 5 2 > opaque.png
make_image bmp 13 5 2 > opaque.bmp
make_image gif 21 17 3 > frame.gif
make_image ico 16 16 4 > two.ico             # a 16x16 DIB entry, then a 32x32 PNG entry
make_image png 32 32 5 > large_entry.png
make_image png 16 16 4 > small_entry.png
# The same icon as a cursor (type 2): its entry decoded alone, as an icon's.
{ head -c 2 two.ico; printf '\002'; tail -c +4 two.ico; } > two.cur
printf '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"><rect width="10" height="20"/></svg>' > tall.svg
# A lossless WebP's header (VP8L, 8 x 8): sized, and refused by name where
# no WebP decoder is installed.
printf 'RIFF\025\000\000\000WEBPVP8L\010\000\000\000\057\007\300\001\000\000\000\000' > header.webp
# A photo-like JPEG, and its pixels as Linux's decoder (libjpeg, as
# GdkPixbuf) gives them.
/usr/bin/python3 "$jpeg_tool" > photo.jpg
/usr/bin/python3 "$jpeg_tool" --pixels photo.jpg > photo.rgba
printf 'not an image\n' > text.png
: > empty.png
head -c 40 icon.png > cut.png
# A whole PNG (its chunks reach IEND) whose header claims 100000 x 100000
# pixels: refused by the size its header gives, before any decoder sees it.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\001\206\240\000\001\206\240\010\006\000\000\000\000\000\000\000\000\000\000\000IEND\256B`\202' > huge.png
mkdir x.png
# Damaged where only a decoder sees it: a PNG whose compressed pixels are
# overwritten (its chunks whole), and a BMP that says its rows are
# run-length coded (RLE8) where they are plain.
python3 -c '
import struct, sys
data = bytearray(open("icon.png", "rb").read())
at = 8
while at < len(data):
    length = struct.unpack(">I", data[at:at + 4])[0]
    if data[at + 4:at + 8] == b"IDAT":
        data[at + 10:at + 8 + length] = b"\xff" * (length - 2)
    at += 12 + length
open("damaged.png", "wb").write(data)
bmp = bytearray(open("opaque.bmp", "rb").read())
bmp[30] = 1
open("damaged.bmp", "wb").write(bmp)'

core icon 128 21 17 < icon.rgba > icon.core.wm
core silhouette 200 21 17 < icon.rgba > silhouette.core.wm
core auto 128 21 17 < icon.rgba > auto.core.wm
expected_hex() {
    case $1 in
        icon | silhouette | auto) hex_of "$1.core.wm" ;;
        *) printf '%s' "$1" ;;
    esac
}

run_table "a PNG with partial alpha, the core's bitmap of its pixels | --method icon icon.png | none | capture | 0 | hex:icon | empty | 0
auto, the default                      | icon.png                      | none     | capture | 0 | hex:auto       | empty | 0
silhouette at 200                      | --method silhouette --threshold 200 icon.png | none | capture | 0 | hex:silhouette | empty | 0
from standard input                    | (none)                        | icon.png | capture | 0 | hex:auto       | empty | 0
never up                               | --size 4096 icon.png          | none     | capture | 0 | hex:auto       | empty | 0
0 bytes                                | empty.png                     | none     | capture | 1 | empty | ^img2wm: empty\.png: it is empty$ | 1
text named .png                        | text.png                      | none     | capture | 1 | empty | ^img2wm: text\.png: its content is no image known here \(PNG, SVG, GIF, JPEG, BMP, ICO, CUR, WebP, PBM\)$ | 1
a cut PNG                              | cut.png                       | none     | capture | 1 | empty | ^img2wm: cut\.png: it is cut short or damaged: its PNG chunks do not reach the image's end \(IEND\)$ | 1
a header past the limits, before decoding | huge.png                   | none     | capture | 1 | empty | ^img2wm: huge\.png: it is 100000x100000 pixels, larger than the limits \(16384 pixels a side, 100 megapixels\)$ | 1
damaged pixels in a PNG                | damaged.png                   | none     | capture | 1 | empty | ^img2wm: damaged\.png: Windows' image decoder \(WIC\) cannot [a-z ]* this PNG image: | 1
damaged rows in a BMP                  | damaged.bmp                   | none     | capture | 1 | empty | ^img2wm: damaged\.bmp: Windows' image decoder \(WIC\) cannot [a-z ]* this BMP image: | 1
a folder named x.png                   | x.png                         | none     | capture | 1 | empty | ^img2wm: x\.png: is a directory, not an image$ | 1
an SVG, sent to the page               | tall.svg                      | none     | capture | 1 | empty | ^img2wm: tall\.svg: SVG images are not decoded on Windows, which has no decoder for them: open web.index\.html, in the folder img2wm\.exe came in, and convert it there$ | 1
a missing file                         | missing.png                   | none     | capture | 1 | empty | ^img2wm: missing\.png: No such file or directory$ | 1"

# Two runs give the same bitmap.
same_bitmap() {  # name, the other run's bitmap, the arguments
    local name=$1 other=$2
    shift 2
    img2wm "$@" > out.bin 2> err.txt
    check "$name" test "$? $(wc -c < err.txt)" = "0 0" -a "$(hex_of out.bin)" = "$(hex_of "$other")"
}
# A run that gives a bitmap of this size: name, width, height, the arguments.
sized_case() {
    local name=$1 width=$2 height=$3
    shift 3
    img2wm "$@" > out.bin 2> err.txt
    check "$name" test "$? $(head -c 12 out.bin | hex_of) $(wc -c < err.txt)" = "0 f10040bb$(printf '%08x%08x' "$width" "$height") 0"
}
img2wm opaque.png > opaque.wm
img2wm large_entry.png > large_entry.wm
img2wm small_entry.png > small_entry.wm
same_bitmap "a BMP gives the bitmap of the same pixels in PNG" opaque.wm opaque.bmp
same_bitmap "an ICO's largest entry without --size, bit for bit" large_entry.wm two.ico
same_bitmap "an ICO's smallest entry at --size (a DIB with alpha), bit for bit" small_entry.wm --size 16 two.ico
same_bitmap "a CUR's entry, as the same icon's" large_entry.wm two.cur
sized_case "else the next larger entry, scaled down to the size" 17 17 --method silhouette --size 17 two.ico
sized_case "a raster scaled down to --size" 8 8 --method silhouette --size 8 two.ico
sized_case "a wide raster scaled down, its height rounded" 8 6 --method silhouette --size 8 icon.png
sized_case "a GIF's first frame on its logical screen" 24 19 frame.gif
# The GIF's frame sits at (2, 1) on its screen: the screen's first row and
# first two columns are transparent, white; inside the frame, index 0 is
# transparent and no other.
img2wm --method silhouette frame.gif > frame.wm
wm2pbm --plain frame.wm | tr -d '\r' > frame.pbm
check "a GIF's screen outside its frame is white, its frame black" \
    test "$(sed -n 3p frame.pbm | tr -d ' ')|$(sed -n '4,$p' frame.pbm | cut -c 1-2 | sort -u)|$(sed -n '4,20p' frame.pbm | cut -c 3-23 | tr -d '\n' | tr -d 1)" = "$(repeat 0 24)|00|"
img2wm header.webp > out.bin 2> err.txt
status=$?
tr -d '\r' < err.txt > err.tmp && mv err.tmp err.txt
check "a WebP without a decoder is named by its format, or decoded" \
    test "$status $(cat err.txt)" = "1 img2wm: header.webp: WebP images have no decoder in this Windows (its image decoders, WIC, read PNG, GIF, JPEG, BMP and ICO)" \
    -o "$status" = 0
# A JPEG: decoders round a few pixels apart (their IDCTs differ), so at
# most 2% of the pixels may differ from the bitmap of the Linux decoder's
# pixels, as the page is held to. Dithered (photo), a difference spreads
# along its row and over the rows below: not compared.
core icon 128 64 32 < photo.rgba > photo.core.wm
img2wm --method icon photo.jpg > out.bin 2> err.txt
status=$?
differ=$(/usr/bin/python3 "$jpeg_tool" --differ out.bin photo.core.wm)
check "a JPEG: within 2% of the Linux decoder's pixels (status $status, $differ of 2048 differ)" \
    test "$status $(wc -c < err.txt)" = "0 0" -a "$differ" -ge 0 -a "$differ" -le 40

# ---- folders ----

# The run's status, its summary without CRs.
folder() {
    local status
    img2wm "$@" > summary.txt 2> err.txt
    status=$?
    tr -d '\r' < summary.txt > summary.tmp && mv summary.tmp summary.txt
    return "$status"
}
headline() { sed -n 1p summary.txt; }
tree_of() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' '); }
no_part_left() { [ -z "$(find "$@" -name '*.part')" ]; }

mkdir -p icons/sub icons/empty
cp icon.png icons/a.png
cp opaque.bmp icons/sub/b.bmp
cp frame.gif icons/sub/c.gif
cp two.ico icons/sub/d.ico
# A name in Chinese, outside the Western code pages.
chinese=$'\xe5\x9b\xbe\xe6\xa0\x87'
cp icon.png "icons/$chinese.png"
cp empty.png text.png cut.png huge.png tall.svg icons/
folder -j 2 -o out icons
check "a folder: the good converted, the bad each named, status 1, no .part" test \
    "$? $(headline) $(grep -c '^failed: icons/' summary.txt) $(no_part_left out && echo clean)" = \
    "1 img2wm: 5 of 10 files converted into out; 5 failed; symbolic links not followed: 0 5 clean"
check "the tree mirrored under the folder's name, a name outside the code page kept" test "$(tree_of out)" = \
    "./icons ./icons/a.wm ./icons/sub ./icons/sub/b.wm ./icons/sub/c.wm ./icons/sub/d.wm ./icons/$chinese.wm "
check "each bitmap as one file gives it" cmp -s out/icons/a.wm icon.core.wm
check "the name outside the code page: the same bitmap" cmp -s "out/icons/$chinese.wm" icon.core.wm
for reason in 'empty.png: it is empty' 'text.png: its content is no image' 'cut.png: it is cut short' 'huge.png: it is 100000x100000 pixels' \
    'tall.svg: SVG images are not decoded on Windows'; do
    check "bad input in a folder named with its reason: $reason" grep -q "^failed: icons/$reason" summary.txt
done
# A rerun replaces a bitmap whose source is newer.
cp opaque.png icons/a.png
touch -d '+1 minute' icons/a.png
folder -o out icons
check "a newer source's bitmap replaced on a rerun" test "$(headline | cut -d ';' -f 1) $(hex_of out/icons/a.wm)" = \
    "img2wm: 1 of 6 files converted into out $(hex_of opaque.wm)"

# Ctrl+C (Wine makes a console's Ctrl+C event of SIGINT): the run ends as
# Windows ends a program so stopped (0xC000013A, of which a Linux status
# keeps the low byte, 58), and leaves no .part. Each image takes a while
# to decode, its .part made before: the event meets files being made.
mkdir large
make_image png 3000 3000 1 > large/1.png
for i in $(seq 2 30); do ln large/1.png "large/$i.png"; done
"${runner[@]}" "$program" -j 2 -o stopped large > /dev/null 2>&1 &
pid=$!
sleep 4
kill -s INT "$pid"
wait "$pid"
status=$?
check "Ctrl+C ends the run as Windows ends a stopped program, no .part left" test "$status $(no_part_left stopped && echo clean)" = "58 clean"
rm -rf large stopped

finish
