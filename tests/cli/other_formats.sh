# Files that both programs are given by mistake, sourced by each cases
# file after the runner: other formats, named by their first bytes, and
# near misses that only start like one of them. other_formats lists them,
# file | what it is ("none" for a near miss); both tables turn each line
# into a row in their own words.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR' > picture.png
printf 'GIF89a\001\000\001\000' > picture.gif
printf 'GIF87a\001\000\001\000' > old.gif
printf '\377\330\377\340\000\020JFIF' > picture.jpg
# BMP: "BM", the file size, two reserved fields of 0, the raster's offset,
# and a DIB header of 40 bytes.
printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000\001\000' > picture.bmp
printf 'II*\000\010\000\000\000' > little.tif
printf 'MM\000*\000\000\000\010' > big.tif
printf 'RIFF\044\000\000\000WEBPVP8 ' > picture.webp
printf '#define icon_width 8\n#define icon_height 1\n' > picture.xbm
printf '%%PDF-1.4\n%%\342\343\317\323\n' > document.pdf
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 8 8\n' > document.ps
printf 'P2\n1 1\n255\n0\n' > gray_plain.pgm
printf 'P5\n1 1\n255\n\000' > gray_raw.pgm
printf 'P3\n1 1\n255\n0 0 0\n' > color_plain.ppm
printf 'P6\n1 1\n255\n\000\000\000' > color_raw.ppm
printf '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">\n' > picture.svg
# What Inkscape writes: its comment ends past the 80 bytes naming reads.
printf '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<!-- Created with Inkscape (http://www.inkscape.org/) -->\n\n<svg\n' > inkscape.svg
printf '<?xml version="1.0"?>\n<data/>\n' > data.xml
printf '\037\213\010\000\000\000\000\000\000\003' > picture.svgz
# ICO and CUR: reserved 0, the type, a count of 1, an entry of 16 x 16.
printf '\000\000\001\000\001\000\020\020\000\000\001\000\040\000' > picture.ico
printf '\000\000\002\000\001\000\040\040\000\000\004\000\004\000' > pointer.cur
printf '/* XPM */\nstatic char *icon[] = {\n' > picture.xpm
printf 'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\000' > bitmap.pam
# Signatures at their shortest and in their other spellings.
printf 'P5\n' > p5_alone.pgm
printf 'BM\106\000\000\000\000\000\000\000\032\000\000\000\014\000\000\000' > os2.bmp
printf 'RIFF\044\000\000\000WEBP' > exact.webp
printf '#define icon2_width 8\n' > digit.xbm
printf '#define icon_width\t8\n' > tab.xbm
printf '#define gs_l.xbm_width 48\n' > dotted.xbm
printf '#define  icon_width 8\n' > two_blanks.xbm
printf '<svg>' > element.svg
printf '<!DOCTYPE svg>' > doctype.svg
printf '<?xml version="1.0"?>\r\n<?xml-stylesheet href="a.css"?><!-- a --> <!DOCTYPE\tsvg [' > prolog.svg
printf '\357\273\277<!---->\n<svg/>' > marked.svg
printf '\n<svg xmlns="http://www.w3.org/2000/svg"/>' > line_end_first.svg
printf ' \t\r\n<?xml version="1.0"?>\n<svg>' > blanks_first.svg
printf '<?xml\n' > declaration.xml
printf '<!--' > comment.xml
# "<!-->" opens a comment ("-->" must follow "<!--"), still open at "<svg>".
printf '<!--><svg>' > open_comment.xml
printf '<!--> --><svg>' > closed_comment.svg
printf '<?xml version="1.0"?>\n<!DOCTYPE html>\n' > declared_html.xml
printf '\037\213\010' > gzip_magic.gz
# .NET writes 255 in an entry's reserved byte.
printf '\000\000\001\000\002\000\000\000\000\377' > dotnet.ico
printf '/* XPM */' > xpm_magic.xpm
# BMP's V5 header, of 124 bytes, as GIMP and ImageMagick write it.
printf 'BM\106\000\000\000\000\000\000\000\212\000\000\000\174\000\000\000' > v5.bmp
# The longest XBM name the first 80 bytes show whole ("#define ", 71
# characters, the blank after them), and one character more.
long_name=$(repeat n 65)_width
printf '#define %s 8\n' "$long_name" > long_name.xbm
printf '#define x%s 8\n' "$long_name" > longer_name.h
# Near misses.
printf '\361\000\100\000' > f1_00_40_00.bin
printf '\357\273\277P5\n1 1\n255\n\000' > marked.pgm
printf 'RIFF\044\000\000\000WAVEfmt ' > sound.wav
printf 'BMW service notes\n' > notes.txt
printf 'BM\106\000\000\000\001\000\000\000\066\000\000\000\050\000\000\000' > reserved_set.bmp
printf 'BM\106\000\000\000\000\000\000\001\066\000\000\000\050\000\000\000' > reserved_last.bmp
printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000\051\000\000\000' > odd_dib.bmp
printf '#define VERSION 2\n' > version.h
printf '#define _width 8\n' > no_name.h
printf '#defineicon_width 8\n' > no_blank.h
printf '#define A\nB_width 8\n' > split_name.h
printf '#define icon_width\n8\n' > width_at_line_end.h
printf 'P\000\n' > p_nul.bin
printf 'GIF8' > gif8.bin
printf '<svgz>' > svgz_element.xml
printf '<!DOCTYPE html>\n<html>\n' > page.html
printf '<!DOCTYPE svgz>' > doctype_svgz.xml
printf '<?xml-stylesheet href="a.css"?>\n<svg>' > stylesheet_first.xml
printf '<!-x>' > not_comment.xml
printf '<' > angle.bin
printf '<svg\000' > svg_nul.bin
printf '\n\000<svg>' > nul_before_svg.bin
printf '\037\213\000' > gzip_method0.gz
printf '\000\000\001\000\000\000\020\020\000\000' > no_images.ico
printf '\000\000\001\000\001\000\020\020\000\001' > reserved_set.ico
printf '\000\000\003\000\001\000\020\020\000\000' > type3.ico
printf '/*XPM*/\n' > xpm_squeezed.xpm
printf '/* XPMish */\n' > xpm_longer.xpm
printf '%%PDF1.4\n' > no_dash.pdf
printf 'NOT AN IMAGE' > garbage.bin
printf '\000\000\000\000' > zeros.bin
printf '\361\000\000\000' > f1_00.bin
printf '\361\001\100\273' > f1_only.bin
printf 'P5x 1 1\n' > p5x.bin

other_formats='picture.png | a PNG image
picture.gif | a GIF image
old.gif | a GIF image
picture.jpg | a JPEG image
picture.bmp | a BMP image
little.tif | a TIFF image
big.tif | a TIFF image
picture.webp | a WebP image
picture.xbm | an XBM image
picture.svg | an SVG image
element.svg | an SVG image
doctype.svg | an SVG image
prolog.svg | an SVG image
marked.svg | an SVG image
line_end_first.svg | an SVG image
blanks_first.svg | an SVG image
closed_comment.svg | an SVG image
inkscape.svg | an XML file, perhaps an SVG image
data.xml | an XML file, perhaps an SVG image
declaration.xml | an XML file, perhaps an SVG image
comment.xml | an XML file, perhaps an SVG image
open_comment.xml | an XML file, perhaps an SVG image
declared_html.xml | an XML file, perhaps an SVG image
picture.svgz | a gzip-compressed file (a compressed document, or an .svgz image)
gzip_magic.gz | a gzip-compressed file (a compressed document, or an .svgz image)
picture.ico | an ICO (Windows icon) image
dotnet.ico | an ICO (Windows icon) image
pointer.cur | a CUR (Windows cursor) image
picture.xpm | an XPM image
xpm_magic.xpm | an XPM image
document.pdf | a PDF document
document.ps | a PostScript document
gray_plain.pgm | a PGM (graymap) image
gray_raw.pgm | a PGM (graymap) image
color_plain.ppm | a PPM (pixmap) image
color_raw.ppm | a PPM (pixmap) image
bitmap.pam | a PAM image
p5_alone.pgm | a PGM (graymap) image
os2.bmp | a BMP image
exact.webp | a WebP image
digit.xbm | an XBM image
tab.xbm | an XBM image
dotted.xbm | an XBM image
two_blanks.xbm | an XBM image
long_name.xbm | an XBM image
v5.bmp | a BMP image
sound.wav | none
notes.txt | none
reserved_set.bmp | none
odd_dib.bmp | none
version.h | none
no_name.h | none
no_blank.h | none
split_name.h | none
width_at_line_end.h | none
longer_name.h | none
reserved_last.bmp | none
p_nul.bin | none
gif8.bin | none
svgz_element.xml | none
page.html | none
doctype_svgz.xml | none
stylesheet_first.xml | none
not_comment.xml | none
angle.bin | none
svg_nul.bin | none
nul_before_svg.bin | none
gzip_method0.gz | none
no_images.ico | none
reserved_set.ico | none
type3.ico | none
xpm_squeezed.xpm | none
xpm_longer.xpm | none
no_dash.pdf | none
garbage.bin | none
zeros.bin | none
f1_00.bin | none
f1_only.bin | none
p5x.bin | none
f1_00_40_00.bin | none
marked.pgm | none'

# A table's rows for them: the program's name, its words for a known
# format (before and after the description, as regular expressions) and
# for none of them.
other_format_rows() {  # program, before, after, none
    local file description
    while IFS='|' read -r file description; do
        file=$(trim "$file")
        description=$(trim "$description")
        if [ "$description" = none ]; then
            printf '%s | %s | none | capture | 1 | empty | ^%s: %s: %s$ | 1\n' "$file" "$file" "$1" "$(regex_quote "$file")" "$4"
        else
            printf '%s | %s | none | capture | 1 | empty | ^%s: %s: %s%s%s$ | 1\n' "$file" "$file" "$1" \
                "$(regex_quote "$file")" "$2" "$(regex_quote "$description")" "$3"
        fi
    done <<< "$other_formats"
}
