#!/usr/bin/env bash
# img2wm on a whole icon theme, Debian's Adwaita (its PNG and SVG files),
# against the same files decoded alone through GdkPixbuf, the old shell
# script (examples/icons-to-wm.sh as it was at 8d002dc: ImageMagick and
# rsvg-convert started for each icon) and one ImageMagick convert a file.
#
#   img2wm_bench.sh BUILD_DIR [OUT_DIR]
#
# Builds what it runs in BUILD_DIR (img2wm needs GdkPixbuf), installs
# adwaita-icon-theme with apt-get where it is missing (saying so), and
# writes its table to OUT_DIR/results.md (BUILD_DIR/img2wm-bench). Each
# run is timed by /usr/bin/time: wall time, processor time (user + system,
# its children's included) and the peak resident memory of its largest
# process. The decode-only pass and img2wm run ROUNDS times (3), the
# medians shown; the old script and ImageMagick, which take minutes on the
# whole theme, run once on every SUBSET-th file (40), their times scaled
# to the whole. Then callgrind counts img2wm and the decode-only probe on
# one 48 x 48 PNG. Nothing here asserts a time: it measures and reports
# beside the goals.
set -euo pipefail
build=$1
out=${2:-$build/img2wm-bench}
rounds=${ROUNDS:-3}
stride=${SUBSET:-40}
theme=/usr/share/icons/Adwaita
me=img2wm-bench
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$(cd "$build" && pwd)

if [ ! -x /usr/bin/time ]; then
    echo "$me: /usr/bin/time is needed (Debian: apt-get install time)" >&2
    exit 1
fi
if ! cmake --build "$build" -j "${JOBS:-2}" --target pbm2wm img2wm bench_tool decode_probe > "$out/build.log" 2>&1; then
    echo "$me: img2wm or its decode-only probe could not be built in $build (see $out/build.log);" \
        "both need GdkPixbuf (Debian: apt-get install pkg-config libgdk-pixbuf-2.0-dev)" >&2
    exit 1
fi
if [ ! -d "$theme" ]; then
    echo "$me: $theme is missing: installing adwaita-icon-theme with apt-get" >&2
    apt-get install -y --no-install-recommends adwaita-icon-theme
fi

find -H "$theme" -type f \( -iname '*.png' -o -iname '*.svg' \) -print0 | LC_ALL=C sort -z > "$out/all.list"
total=$(tr -cd '\0' < "$out/all.list" | wc -c)
pngs=$(tr '\0' '\n' < "$out/all.list" | grep -ci '\.png$' || true)
# Every stride-th file, copied with its path, for the slow ways.
rm -rf "$out/subset"
mkdir -p "$out/subset/Adwaita"
: > "$out/subset.list"
index=0
while IFS= read -r -d '' file; do
    if [ $((index % stride)) -eq 0 ]; then
        relative=${file#"$theme"/}
        mkdir -p "$out/subset/Adwaita/$(dirname "$relative")"
        cp "$file" "$out/subset/Adwaita/$relative"
        printf '%s\0' "$out/subset/Adwaita/$relative" >> "$out/subset.list"
    fi
    index=$((index + 1))
done < "$out/all.list"
subset=$(tr -cd '\0' < "$out/subset.list" | wc -c)
# Every file read once, so that each way finds them in the page cache.
xargs -0 cat < "$out/all.list" > /dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

table="$out/results.md"
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
{
    echo "| way | files | wall s | processor s (user + sys) | peak memory | wall s, all $total files | processor s, all $total files |"
    echo "|---|---|---|---|---|---|---|"
} > "$table"

# Times COMMAND..., its standard input from INPUT, over FILES of the
# theme's, ROUNDS times, each round into a FRESH folder (removed before it,
# untimed; - for none); a row of medians, scaled to the whole theme. Leaves
# the scaled medians in $wall and $cpu, the peak in $peak_kib.
measure() {  # label, files, rounds, fresh, input, command...
    local label=$1 files=$2 times=$3 fresh=$4 input=$5
    shift 5
    local walls=() cpus=() round
    peak_kib=0
    for ((round = 0; round < times; round++)); do
        [ "$fresh" = - ] || rm -rf "$fresh"
        /usr/bin/time -f '%e %U %S %M' -o "$out/time.txt" "$@" < "$input" > "$out/run.log" 2>&1 ||
            echo "$me: $label: exit status other than 0 (see $out/run.log):" "$(grep -m 1 . "$out/run.log" || true)" >&2
        read -r w u s m < <(tail -n 1 "$out/time.txt")
        walls+=("$w")
        cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')")
        [ "$m" -gt "$peak_kib" ] && peak_kib=$m
    done
    wall=$(printf '%s\n' "${walls[@]}" | median)
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
    awk -v l="$label" -v f="$files" -v w="$wall" -v c="$cpu" -v k="$peak_kib" -v all="$total" 'BEGIN {
        printf "| %s | %d | %.2f | %.2f | %.1f MiB | %.1f | %.1f |\n", l, f, w, c, k / 1024, w * all / f, c * all / f }' >> "$table"
    wall=$(awk -v w="$wall" -v f="$files" -v all="$total" 'BEGIN { print w * all / f }')
    cpu=$(awk -v c="$cpu" -v f="$files" -v all="$total" 'BEGIN { print c * all / f }')
}

measure "(a) decode only: GdkPixbuf, one thread (bench/decode_probe)" "$total" "$rounds" - "$out/all.list" \
    "$build/bench/decode_probe"
probe_cpu=$cpu
measure "img2wm -j 2 -o DEST" "$total" "$rounds" "$out/img2wm-dest" /dev/null \
    "$build/img2wm" -j 2 -o "$out/img2wm-dest" "$theme"
img2wm_wall=$wall img2wm_cpu=$cpu img2wm_kib=$peak_kib
summary_img2wm=$(grep -m 1 'files converted' "$out/run.log" || true)
measure "img2wm -j 2 -o DEST, the subset" "$subset" "$rounds" "$out/img2wm-subset" /dev/null \
    "$build/img2wm" -j 2 -o "$out/img2wm-subset" "$out/subset/Adwaita"

old_wall=
if command -v convert > /dev/null && command -v rsvg-convert > /dev/null && git -C "$here" cat-file -e 8d002dc 2> /dev/null; then
    git -C "$here" show 8d002dc:examples/icons-to-wm.sh > "$out/icons-to-wm.sh"
    mkdir -p "$out/bin"
    ln -sf "$build/pbm2wm" "$out/bin/pbm2wm"
    measure "(b) the old script, bash icons-to-wm.sh icon SOURCE DEST, the subset" "$subset" 1 "$out/old-dest" /dev/null \
        env PATH="$out/bin:$PATH" bash "$out/icons-to-wm.sh" icon "$out/subset/Adwaita" "$out/old-dest"
    old_wall=$wall
    summary_old=$(grep -m 1 'files converted' "$out/run.log" || true)
    # The way's own conversion, ImageMagick's threads held to one as the
    # script holds them, two files at a time as img2wm -j 2 runs.
    measure "(c) one ImageMagick convert a file, two at a time, the subset" "$subset" 1 - "$out/subset.list" \
        env MAGICK_THREAD_LIMIT=1 xargs -0 -P 2 -I '{}' convert -background white '{}' -alpha remove -alpha off \
        -colorspace Gray -threshold 50% pbm:/dev/null
else
    echo "$me: the old script and ImageMagick are left out: they need ImageMagick, rsvg-convert and this" \
        "project's history (Debian: apt-get install --no-install-recommends imagemagick librsvg2-bin)" | tee -a "$table" >&2
fi
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)

{
    echo
    echo "$total files ($pngs PNG, $((total - pngs)) SVG); the subset: every ${stride}th, $subset files, its times scaled by $total / $subset."
    echo "Medians of $rounds rounds for (a) and img2wm; peak memory is that of the largest single process."
    echo "${summary_img2wm:-img2wm: no summary}"
    [ -n "${summary_old:-}" ] && echo "$summary_old"
    echo
    awk -v i="$img2wm_cpu" -v p="$probe_cpu" -v k="$img2wm_kib" 'BEGIN {
        printf "- img2wm processor time / decode-only: %.2f (goal at most 1.5: %s)\n", i / p, (i <= 1.5 * p) ? "met" : "missed"
        printf "- img2wm peak memory: %.1f MiB (goal under 64 MiB: %s)\n", k / 1024, (k < 65536) ? "met" : "missed" }'
    [ -z "$old_wall" ] || awk -v o="$old_wall" -v i="$img2wm_wall" 'BEGIN {
        printf "- the old script'"'"'s wall time (scaled) / img2wm'"'"'s: %.0f (goal at least 100: %s)\n", o / i, (o >= 100 * i) ? "met" : "missed" }'
} >> "$table"

# Instructions on one small icon, start-up included.
# shellcheck source=callgrind.sh
source "$here/callgrind.sh"
if ! command -v "$valgrind" > /dev/null; then
    echo "$me: valgrind is not installed, so the instruction counts are skipped (Debian: apt-get install valgrind)" | tee -a "$table" >&2
else
    icon="$out/icon_48x48.png"
    "$build/bench/bench_tool" generate png 48 48 7 > "$icon"
    img2wm_count=$(instructions "$build/img2wm" "$icon")
    probe_count=$(instructions "$build/bench/decode_probe" "$icon")
    awk -v i="$img2wm_count" -v p="$probe_count" 'BEGIN {
        printf "\nOne 48 x 48 RGBA PNG under callgrind, start-up included: img2wm %d instructions, decode only %d: %.2fx (goal at most 2x: %s)\n",
            i, p, i / p, (i <= 2 * p) ? "met" : "missed" }' >> "$table"
fi

{
    echo
    echo "Machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2- | sed 's/^ *//');" \
        "load average $load_before before, $load_after after; GdkPixbuf $(pkg-config --modversion gdk-pixbuf-2.0 2> /dev/null || echo '?');" \
        "$(convert -version 2> /dev/null | head -n 1 | sed 's/^Version: //' || true); $(date -u +%Y-%m-%d)."
} >> "$table"
cat "$table"
