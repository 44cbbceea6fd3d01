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

# The text of the README's block NAME.
recipe() {
    awk -v marker="<!-- recipe: $1 -->" '
        $0 == marker { armed = 1; next }
        armed && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }
    ' "$readme"
}

python3 "$pictures" make "$work" || exit 1
ps2pdf "$work/document.ps" "$work/document.pdf" || exit 1

# Runs recipe NAME in a fresh folder holding the given inputs (file:as);
# the folder is left in $folder.
run_recipe() {  # name, inputs...
    local name=$1 text
    shift
    text=$(recipe "$name")
    if [ -z "$text" ]; then
        echo "FAIL $name: no such recipe in the README"
        failed=$((failed + 1))
        return 1
    fi
    folder=$work/run-$name-$RANDOM
    mkdir "$folder"
    local input
    for input in "$@"; do cp "$work/${input%%:*}" "$folder/${input#*:}"; done
    (cd "$folder" && bash -e -o pipefail -c "$text") > "$folder/log.txt" 2>&1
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

for icon in dark navy palette; do
    run_recipe example "$icon.png:icon.png"
    expect "example, $icon icon" glyph icon.wm
    expect "example, $icon icon, back to PNG" same icon.wm icon-back.png
    for tool in imagemagick pillow; do
        run_recipe "icon-$tool" "$icon.png:icon.png"
        expect "icon-$tool, $icon icon on transparent black" glyph icon.wm
    done
done
for icon in dark navy palette light; do
    for tool in imagemagick pillow; do
        run_recipe "silhouette-$tool" "$icon.png:icon.png"
        expect "silhouette-$tool, $icon icon" silhouette icon.wm
    done
done
for tool in imagemagick pillow; do
    run_recipe "photo-$tool" ramp.jpg:photo.jpg
    expect "photo-$tool, the grey ramp dithered" ramp photo.wm
done

# Both renderers in one folder: each page its own bitmap, none overwritten.
run_recipe pdf-pages document.pdf:document.pdf document.ps:document.ps
(cd "$folder" && bash -e -o pipefail -c "$(recipe ps-pages)") >> "$folder/log.txt" 2>&1
bitmaps=$(cd "$folder" && ls ./*.wm | sort)
if [ "$(printf '%s\n' "$bitmaps" | grep -c .)" = 4 ]; then
    passed=$((passed + 1))
    # Two names a renderer, page 1 first: names that differ only in the
    # page number's digits.
    for prefix in $(printf '%s\n' "$bitmaps" | sed 's/[0-9]*\.wm$//' | sort -u); do
        page=1
        for bitmap in $(printf '%s\n' "$bitmaps" | grep "^$prefix[0-9]*\.wm$"); do
            expect "$bitmap is page $page" page "$bitmap" "$page"
            page=$((page + 1))
        done
    done
else
    failed=$((failed + 1))
    echo "FAIL two renderers, two pages each: the bitmaps are $(printf '%s ' $bitmaps)"
fi

# The way back, from a bitmap made here.
run_recipe icon-imagemagick dark.png:icon.png
cp "$folder/icon.wm" "$work/dark.wm"
for tool in imagemagick pillow; do
    run_recipe "back-$tool" dark.wm:icon.wm
    expect "back-$tool" same icon.wm icon.png
done

# Many files: every good one converted, a bad one leaving nothing, and the
# run's status saying that one failed (xargs: 123).
mkdir -p "$work/icons/sub"
printf 'P1\n2 1\n10\n' > "$work/icons/a.pbm"
printf 'P4\n8 1\n\017' > "$work/icons/sub/b.pbm"
printf 'not an image\n' > "$work/icons/bad.pbm"
folder=$work
(cd "$work" && bash -e -o pipefail -c "$(recipe many-files)") > "$work/many.txt" 2>&1
status=$?
result="$status $(cd "$work/icons" && find . -name '*.wm*' | sort | tr '\n' ' ')"
result+="$(od -An -tx1 "$work/icons/a.wm" "$work/icons/sub/b.wm" | tr -d ' \n')"
if [ "$result" = "123 ./a.wm ./sub/b.wm f10040bb000000020000000100017ff10040bb00000008000000010001f0" ] &&
   grep -q '^pbm2wm: icons/bad.pbm: not a PBM image' "$work/many.txt"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL many-files: $result; $(head -c 300 "$work/many.txt")"
fi

# The man pages and the Windows readme give the README's recipes.
if python3 "$source_dir/tests/recipes/same_recipes.py" "$readme" \
    "$source_dir/docs/pbm2wm.1.in" "$source_dir/docs/wm2pbm.1.in" "$source_dir/docs/windows-readme.txt"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL the man pages and the Windows readme give other recipes than the README"
fi

echo "recipes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
