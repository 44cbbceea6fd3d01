#!/usr/bin/env bash
# Runs the README's recipes as printed, on images made here, and checks the
# pictures they give by their pixels; then checks that the man pages and the
# Windows readme give the same recipes.
#   check_recipes.sh BUILD_DIR
# A recipe is a code block of the README marked by "<!-- recipe: NAME -->"
# on the line before it. The programs come from BUILD_DIR, every other tool
# from the system (/usr/bin first: a python3 of another installation may
# have no Pillow).
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
readme=$source_dir/README.md
pictures=$source_dir/tests/recipes/pictures.py
export PATH="$build:/usr/bin:/bin:$PATH"

if [ ! -x "$build/img2wm" ]; then
    echo "check_recipes: $build/img2wm is not built: it needs GdkPixbuf (Debian: apt-get install pkg-config libgdk-pixbuf-2.0-dev librsvg2-common, then build again)" >&2
    exit 1
fi
missing=()
for tool in convert pdftoppm gs ps2pdf; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
python3 -c 'import PIL' 2> /dev/null || missing+=("python3 with PIL")
if [ ${#missing[@]} -gt 0 ]; then
    echo "check_recipes: ${missing[*]} not found (Debian: apt-get install --no-install-recommends imagemagick python3-pil poppler-utils ghostscript)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# The text of the README's block NAME: a recipe, or with a second word,
# the block marked "<!-- output: NAME -->", what a recipe prints.
recipe() {  # name [output]
    awk -v marker="<!-- ${2:-recipe}: $1 -->" '
        $0 == marker { armed = 1; next }
        armed && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }
    ' "$readme"
}

python3 "$pictures" make "$work" || exit 1
for document in document report; do
    ps2pdf "$work/$document.ps" "$work/$document.pdf" || exit 1
done

# Runs TEXT in the folder $folder as recipe WHAT, under bash -e -o
# pipefail, and checks that it ends with STATUS (0 for most recipes, the
# documented status for those that report a failed file); any other status
# fails, showing the recipe's last lines of output.
run_text() {  # what, status it should end with, text
    (cd "$folder" && bash -e -o pipefail -c "$3") >> "$folder/log.txt" 2>&1
    local status=$?
    if [ "$status" -eq "$2" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $1: ended with status $status, not $2; its last lines:"
        tail -n 5 "$folder/log.txt" | sed 's/^/  /'
    fi
}

# Runs recipe NAME as printed in a fresh folder holding the given inputs
# (file:as, a file of the work folder or an absolute path; a folder is
# copied whole), and checks its status; the folder is left in $folder.
run_recipe_ending() {  # status it should end with, name, inputs...
    local due=$1 name=$2 text input from
    shift 2
    text=$(recipe "$name")
    if [ -z "$text" ]; then
        echo "FAIL $name: no such recipe in the README"
        failed=$((failed + 1))
        return 1
    fi
    folder=$work/run-$name-$RANDOM
    mkdir "$folder"
    for input in "$@"; do
        from=${input%%:*}
        [[ $from == /* ]] || from=$work/$from
        cp -a "$from" "$folder/${input#*:}"
    done
    run_text "$name" "$due" "$text"
}
run_recipe() {  # name, inputs...
    run_recipe_ending 0 "$@"
}

# A check of pictures.py on the last run's folder.
expect() {  # what, check arguments...
    local what=$1
    shift
    if (cd "$folder" && python3 "$pictures" "$@") > "$folder/check.txt" 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $what: $(tr '\n' ' ' < "$folder/check.txt") $(head -c 300 "$folder/log.txt")"
    fi
}

# A shell test on the last run's folder.
expect_that() {  # what, test command...
    local what=$1
    shift
    if (cd "$folder" && "$@") > /dev/null 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $what"
    fi
}

# Icons: the example and its way back; a threshold, which keeps a light
# glyph too; the silhouette, of any glyph. The palette icon's transparent
# entry is black.
for icon in dark navy palette; do
    run_recipe example "$icon.png:icon.png"
    expect "example, $icon icon" glyph icon.wm
    expect "example, $icon icon, back to PNG" same icon.wm icon-back.png
done
for icon in dark navy palette light; do
    run_recipe icon-threshold "$icon.png:icon.png"
    expect "icon-threshold, $icon icon on transparent black" glyph icon.wm
    run_recipe silhouette "$icon.png:icon.png"
    expect "silhouette, $icon icon" silhouette icon.wm
done
# A light glyph: its outline by auto; blank by the icon method, said,
# status 0.
run_recipe example light.png:icon.png
expect "example, light icon: its outline" outline icon.wm
run_text "icon method, light icon" 0 "img2wm --method icon icon.png > icon.wm"
expect "icon method, light icon: blank" white icon.wm
expect_that "icon method, light icon: blank, said as the README says" grep -qxF \
    "img2wm: icon.png: the bitmap is blank, all but white; try --method auto, --method silhouette or a higher --threshold" log.txt
# A photo: as it is when smaller than the size, scaled down when larger.
run_recipe photo ramp.jpg:photo.jpg
expect "photo, the grey ramp dithered" ramp photo.wm 256
run_recipe photo ramp-large.jpg:photo.jpg
expect "photo, a larger ramp scaled down to 640 and dithered" ramp photo.wm 640

# The safe form: the bitmap when all went well, nothing at all and status 1
# when its input is missing.
run_recipe icon-safe dark.png:icon.png
expect "icon-safe" glyph icon.wm
run_recipe_ending 1 icon-safe
expect_that "icon-safe without its input leaves no bitmap" test -z "$(ls icon.wm*  2> /dev/null)"

# SVG, and compressed SVG, drawn at 48 pixels (twice their own size); at
# another size; an SVG's silhouette (its content tells, not its name); the
# ICO entry of the size asked, of four.
for input in dark.svg dark.svgz; do
    run_recipe svg-icon "$input:icon.svg"
    expect "svg-icon, $input" glyph icon.wm
    run_recipe silhouette "$input:icon.png"
    expect "silhouette, $input" silhouette icon.wm
done
run_recipe svg-size ramp.svg:picture.svg
expect "svg-size, the grey ramp at 256 dithered" ramp picture.wm 256
run_recipe ico icon.ico:icon.ico
expect "ico, the entry of 48 pixels" glyph icon.wm

# A document's pages in a folder named after it, in page order, no page
# PBM left behind; another document in the same folder (the recipe's first
# line changed) keeps to its own; the recipe run again on a shorter
# document of the same name leaves its pages alone.
expect_pages() {  # what, pages folder, page count
    local bitmaps page=1 bitmap
    bitmaps=$(cd "$folder/$2" 2> /dev/null && printf '%s\n' *.wm)
    if [ "$(printf '%s\n' "$bitmaps" | grep -c '\.wm$')" = "$3" ] &&
       [ -z "$(cd "$folder" && find . -name '*.pbm')" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $1: $2 holds $(printf '%s ' $bitmaps)(not $3 pages), and the page PBM files left are: $(cd "$folder" && find . -name '*.pbm' | tr '\n' ' ')"
        return
    fi
    for bitmap in $bitmaps; do
        expect "$1, $bitmap is page $page" page "$2/$bitmap" "$page"
        page=$((page + 1))
    done
}
for renderer in pdf ps; do
    run_recipe "$renderer-pages" "document.$renderer:document.$renderer" "report.$renderer:report.$renderer"
    run_text "$renderer-pages for report.$renderer" 0 "$(recipe "$renderer-pages" | sed "1s/^doc=document\./doc=report./")"
    expect_pages "$renderer-pages, 11 pages" "document.$renderer-pages" 11
    expect_pages "$renderer-pages, another document" "report.$renderer-pages" 2
    cp "$work/report.$renderer" "$folder/document.$renderer"
    run_text "$renderer-pages again, on 2 pages" 0 "$(recipe "$renderer-pages")"
    expect_pages "$renderer-pages again, on 2 pages" "document.$renderer-pages" 2
done

# The way back, from a bitmap made here, beside the PNG it came from, which
# it leaves as it was.
run_recipe silhouette dark.png:icon.png
cp "$folder/icon.wm" "$work/dark.wm"
for tool in imagemagick pillow; do
    run_recipe "back-$tool" dark.wm:icon.wm dark.png:icon.png
    expect "back-$tool" same icon.wm icon-back.png
    expect_that "back-$tool leaves icon.png" cmp icon.png "$work/dark.png"
done

# Many files: every good one converted, a bad one leaving nothing, and the
# run's status saying that one failed (xargs: 123).
mkdir -p "$work/icons/sub"
printf 'P1\n2 1\n10\n' > "$work/icons/a.pbm"
printf 'P4\n8 1\n\017' > "$work/icons/sub/b.pbm"
printf 'not an image\n' > "$work/icons/bad.pbm"
run_recipe_ending 123 many-files icons:icons
result="$(cd "$folder/icons" && find . -name '*.wm*' | sort | tr '\n' ' ')"
result+="$(od -An -tx1 "$folder/icons/a.wm" "$folder/icons/sub/b.wm" | tr -d ' \n')"
if [ "$result" = "./a.wm ./sub/b.wm f10040bb000000020000000100017ff10040bb00000008000000010001f0" ] &&
   grep -q '^pbm2wm: icons/bad.pbm: not a PBM image' "$folder/log.txt"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL many-files: $result; $(head -c 300 "$folder/log.txt")"
fi

# A folder of icons (tests/recipes/pictures.py's theme): the summary as
# the README prints it, the bitmaps' pixels, nothing for a link, a file of
# another kind or a failure; status 1 for the failures. Run again, the
# README's second summary; with other settings, into another folder.
same_summary() {  # what, output block
    local summary
    summary=$(recipe "$2" output)
    if [ -n "$summary" ] && [ "$(cat "$folder/log.txt")" = "$summary" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $1's summary is not the README's: $(cat "$folder/log.txt")"
    fi
}
run_recipe_ending 1 icons-folder theme:icons
same_summary icons-folder icons-folder
for bitmap in "48x48/apps/it's dark" scalable/actions/dark "scalable/actions/packed icon" misc/glyph misc/photo; do
    expect "icons-folder, $bitmap" glyph "icons-wm/icons/$bitmap.wm"
done
expect "icons-folder, 48x48/apps/light: its outline" outline icons-wm/icons/48x48/apps/light.wm
expect_that "icons-folder, a PBM file" cmp icons-wm/icons/misc/tiny.wm <(printf '\361\000\100\273\000\000\000\002\000\000\000\001\000\001\177')
expect_that "icons-folder makes nothing else" test "$(cd "$folder/icons-wm" && find . -type f | LC_ALL=C sort | tr '\n' ' ')" = \
    "./icons/48x48/apps/empty.wm ./icons/48x48/apps/it's dark.wm ./icons/48x48/apps/light.wm ./icons/48x48/apps/night.wm ./icons/misc/glyph.wm ./icons/misc/photo.wm ./icons/misc/tiny.wm ./icons/scalable/actions/dark.wm ./icons/scalable/actions/packed icon.wm "
: > "$folder/log.txt"
run_text "icons-folder again" 1 "$(recipe icons-folder)"
same_summary "icons-folder again" icons-folder-again
run_text "icons-folder-silhouette" 1 "$(recipe icons-folder-silhouette)"
expect "icons-folder-silhouette, 48x48/apps/light" silhouette icons-silhouette/icons/48x48/apps/light.wm
expect_that "icons-folder-silhouette leaves the first folder's light as it was" \
    python3 "$pictures" outline icons-wm/icons/48x48/apps/light.wm

# The man pages and the Windows guide give the README's recipes.
if python3 "$source_dir/tests/recipes/same_recipes.py" "$readme" \
    "$source_dir/docs/img2wm.1.in" "$source_dir/docs/pbm2wm.1.in" "$source_dir/docs/wm2pbm.1.in" \
    "$source_dir/docs/windows.md"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL the man pages and the Windows guide give other recipes than the README"
fi

# The README's links lead to files of the source tree (the package checks
# look where the README is installed).
if sh "$source_dir/tests/packages/check_links.sh" "$readme" "$source_dir"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL the README links files that the source tree does not hold"
fi

echo "recipes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
