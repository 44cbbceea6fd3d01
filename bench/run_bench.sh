#!/usr/bin/env bash
# Throughput of pbm2wm in a pipe, against cat in the same pipe.
#
#   run_bench.sh PROGRAM BENCH_TOOL OUT_DIR [quick]
#
# For each generated image: pbm2wm FILE | cat > /dev/null and
# cat FILE | cat > /dev/null, run alternately in pairs; the ratio is the
# median over the pairs of pbm2wm's time to cat's. MB/s and Mpixel/s come
# from pbm2wm's median time; peak memory is pbm2wm's own resident peak.
# Nothing here asserts a time: it measures and reports.
set -euo pipefail
program=$1
tool=$2
out=$3
quick=${4:-}
mkdir -p "$out"

if [ -n "$quick" ]; then
    pairs=5
    images=("raw 2403 2400" "plain 600 600" "raw 3 200000" "raw 200000 10")
else
    pairs=7
    # The first two differ only in height: equal Mpixel/s shows time linear in pixels.
    images=("raw 24003 24000" "raw 24003 6000" "plain 6003 6000" "raw 3 8000000" "raw 2000003 100")
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

table="$out/results.md"
{
    echo "| image | format | size | pbm2wm MB/s | Mpixel/s | ratio to cat | peak memory |"
    echo "|---|---|---|---|---|---|---|"
} > "$table"

seed=1
for spec in "${images[@]}"; do
    read -r format width height <<< "$spec"
    file="$out/${format}_${width}x${height}.pbm"
    [ -s "$file" ] || "$tool" generate "$format" "$width" "$height" "$seed" > "$file"
    seed=$((seed + 1))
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
    seconds=$(printf '%s\n' "${times[@]}" | median)
    peak_kib=$("$tool" rss "$program" "$file" 2>&1 > /dev/null)
    awk -v name="${width} x ${height}" -v format="$format" -v bytes="$bytes" -v s="$seconds" \
        -v pixels="$((width * height))" -v ratio="$ratio" -v kib="$peak_kib" 'BEGIN {
        printf "| %s | %s | %.1f MB | %.0f | %.0f | %.2fx | %.1f MiB |\n",
            name, format, bytes / 1e6, bytes / 1e6 / s, pixels / 1e6 / s, ratio, kib / 1024
    }' >> "$table"
done

{
    echo
    echo "Ratios are medians of $pairs alternating pairs; $(nproc) cores; $(date -u +%Y-%m-%d)."
} >> "$table"
cat "$table"
