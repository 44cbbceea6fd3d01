#!/usr/bin/env bash
# Throughput of the filters in a pipe, against cat in the same pipe.
#
#   run_bench.sh BUILD_DIR OUT_DIR [quick]
#
# For each generated image: PROGRAM FILE | cat > /dev/null and
# cat FILE | cat > /dev/null, run alternately in pairs; the ratio is the
# median over the pairs of the program's time to cat's (lower is better),
# printed with the lowest and highest. MB/s and Mpixel/s come from the
# program's median time; peak memory is the program's own resident peak.
# Nothing here asserts a time: it measures and reports.
set -euo pipefail
build=$1
out=$2
quick=${3:-}
tool=$build/bench/bench_tool
mkdir -p "$out"

# program layout width height: the image is generated as PBM in that layout
# (raw, plain: lines of 70 digits, spaced: digits and blanks); a bitmap for
# wm2pbm is pbm2wm's conversion of the raw image.
if [ -n "$quick" ]; then
    pairs=5
    images=("pbm2wm raw 2403 2400" "pbm2wm plain 600 600" "pbm2wm spaced 600 600" "pbm2wm raw 3 200000"
            "pbm2wm raw 200003 10" "pbm2wm plain 200003 3")
else
    pairs=15
    # Each file is about 190 MB or more, so that cat takes a tenth of a
    # second or longer here. The raw and the plain image wider than the 64
    # KiB read buffer show the memory a wide row takes.
    images=("pbm2wm raw 24003 64000" "pbm2wm plain 13603 14000" "pbm2wm spaced 9803 10000"
            "pbm2wm raw 3 192000000" "pbm2wm raw 2000003 768" "pbm2wm plain 2000003 96")
fi
if [ -x "$build/wm2pbm" ]; then
    if [ -n "$quick" ]; then images+=("wm2pbm raw 2403 2400"); else images+=("wm2pbm raw 24003 64000"); fi
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

table="$out/results.md"
{
    echo "| program | image | layout | size | MB/s | Mpixel/s | ratio to cat (lowest-highest) | peak memory |"
    echo "|---|---|---|---|---|---|---|---|"
} > "$table"

for spec in "${images[@]}"; do
    read -r name layout width height <<< "$spec"
    program=$build/$name
    file="$out/${layout}_${width}x${height}.pbm"
    [ -s "$file" ] || "$tool" generate "$layout" "$width" "$height" "$width$height" > "$file"
    if [ "$name" = wm2pbm ]; then
        bitmap="$out/${width}x${height}.wm"
        [ -s "$bitmap" ] || "$build/pbm2wm" "$file" > "$bitmap"
        file=$bitmap
        layout=bitmap
    fi
    bytes=$(wc -c < "$file")
    # A first run of each warms the page cache.
    "$program" "$file" > /dev/null
    cat "$file" > /dev/null
    ratios=()
    times=()
    for ((i = 0; i < pairs; i++)); do
        t_cat=$("$tool" time "cat '$file' | cat > /dev/null")
        t_run=$("$tool" time "'$program' '$file' | cat > /dev/null")
        ratios+=("$(awk -v a="$t_run" -v b="$t_cat" 'BEGIN { printf "%.4f", a / b }')")
        times+=("$t_run")
    done
    ratio=$(printf '%s\n' "${ratios[@]}" | median)
    lowest=$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1)
    highest=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)
    seconds=$(printf '%s\n' "${times[@]}" | median)
    peak_kib=$("$tool" rss "$program" "$file" 2>&1 > /dev/null)
    awk -v name="$name" -v size="${width} x ${height}" -v layout="$layout" -v bytes="$bytes" -v s="$seconds" \
        -v pixels="$((width * height))" -v ratio="$ratio" -v lo="$lowest" -v hi="$highest" -v kib="$peak_kib" 'BEGIN {
        printf "| %s | %s | %s | %.1f MB | %.0f | %.0f | %.2fx (%.2f-%.2f) | %.1f MiB |\n",
            name, size, layout, bytes / 1e6, bytes / 1e6 / s, pixels / 1e6 / s, ratio, lo, hi, kib / 1024
    }' >> "$table"
done

{
    echo
    echo "Ratios are medians of $pairs alternating pairs, lower is better; $(nproc) cores; $(date -u +%Y-%m-%d)."
} >> "$table"

# Instructions per byte under callgrind: the same on every run, whatever
# else the machine does. Smaller images, since callgrind runs about 50
# times slower.
# shellcheck source=callgrind.sh
source "$(dirname "$0")/callgrind.sh"
if ! command -v "$valgrind" > /dev/null; then
    echo "bench: valgrind is not installed, so the instruction counts are skipped (Debian: apt-get install valgrind)" |
        tee -a "$table" >&2
else
    if [ -n "$quick" ]; then scale=1; else scale=10; fi
    {
        echo
        echo "| program | image | layout | instructions per byte |"
        echo "|---|---|---|---|"
    } >> "$table"
    # program build layout width height [option]: per input byte, or per
    # byte written for wm2pbm --plain.
    # The plain images have the widths of the timed ones.
    counted=("pbm2wm . rows 13603 $((30 * scale))" "pbm2wm . plain 13603 $((30 * scale))"
             "pbm2wm . spaced 9803 $((30 * scale))"
             "pbm2wm portable rows 13603 $((30 * scale))" "pbm2wm portable plain 13603 $((30 * scale))"
             "pbm2wm portable spaced 9803 $((30 * scale))"
             "pbm2wm . raw 20 $((160000 * scale))" "pbm2wm . raw 2403 $((1300 * scale))"
             "wm2pbm . raw 2403 $((1300 * scale))" "wm2pbm . raw 2403 $((1300 * scale)) --plain")
    for spec in "${counted[@]}"; do
        read -r name variant layout width height option <<< "$spec"
        program=$build/$variant/$name
        [ -x "$program" ] || continue
        file="$out/counted_${layout}_${width}x${height}.pbm"
        [ -s "$file" ] || "$tool" generate "$layout" "$width" "$height" 7 > "$file"
        input=$file
        if [ "$name" = wm2pbm ]; then
            input="$out/counted_${width}x${height}.wm"
            [ -s "$input" ] || "$build/pbm2wm" "$file" > "$input"
        fi
        # shellcheck disable=SC2086 # no option, or one word
        count=$(instructions "$program" $option "$input")
        if [ "$option" = --plain ]; then
            # shellcheck disable=SC2086
            bytes=$("$program" $option "$input" | wc -c)
            what="bitmap to plain PBM, per byte written"
        else
            bytes=$(wc -c < "$input")
            what=$layout
            [ "$name" = wm2pbm ] && what="bitmap to raw PBM"
        fi
        [ "$variant" = portable ] && what="$what (portable packer)"
        awk -v n="$name" -v s="$width x $height" -v w="$what" -v c="$count" -v b="$bytes" \
            'BEGIN { printf "| %s | %s | %s | %.2f |\n", n, s, w, c / b }' >> "$table"
    done
    # The plain reader's cost per byte on every processor there is a build
    # for: images 1001 pixels wide in the three layouts, 50 and 550 rows;
    # the difference of the counts over the difference of the sizes, so
    # that start-up cancels out. x86-64 under callgrind, the others under
    # qemu (qemu_count.sh).
    # shellcheck source=qemu_count.sh
    source "$(dirname "$0")/qemu_count.sh"
    builds=(". x86-64, SIMD" "portable x86-64, portable")
    for arch in aarch64 s390x; do
        [ -x "$build/$arch/pbm2wm" ] && command -v "qemu-$arch-static" > /dev/null && builds+=("$arch $arch")
    done
    {
        echo
        echo "Plain PBM per byte, 1001 pixels wide, the difference of 550 and 50 rows:"
        echo
        echo "| build | rows | lines of 70 | spaced |"
        echo "|---|---|---|---|"
    } >> "$table"
    for spec in "${builds[@]}"; do
        read -r folder label <<< "$spec"
        program=$build/$folder/pbm2wm
        [ -x "$program" ] || continue
        row="| $label |"
        for layout in rows plain spaced; do
            sizes=()
            counts=()
            for height in 50 550; do
                file="$out/method_${layout}_$height.pbm"
                [ -s "$file" ] || "$tool" generate "$layout" 1001 "$height" 7 > "$file"
                sizes+=("$(wc -c < "$file")")
                case $folder in
                    aarch64 | s390x) counts+=("$(qemu_instructions "$folder" "$program" "$file")") ;;
                    *) counts+=("$(instructions "$program" "$file")") ;;
                esac
            done
            row+=$(awk -v a="${counts[0]}" -v b="${counts[1]}" -v sa="${sizes[0]}" -v sb="${sizes[1]}" \
                'BEGIN { printf " %.2f |", (b - a) / (sb - sa) }')
        done
        echo "$row" >> "$table"
    done

    printf 'P1\n3 2\n010\n101\n' > "$out/tiny.pbm"
    start_program=$(instructions "$build/pbm2wm" "$out/tiny.pbm")
    start_cat=$(instructions cat "$out/tiny.pbm")
    awk -v p="$start_program" -v c="$start_cat" 'BEGIN {
        printf "\nStart-up, a 3 x 2 plain image: pbm2wm %d instructions, cat %d (%.2fx).\n", p, c, p / c }' >> "$table"
fi
cat "$table"
